// Run-time libraries: registered under a plain name (what the search order
// finds) or a full path.
#include <memory>

#include "platform/dynlib.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::folded;

struct LibraryRecord {
    std::wstring foldedPath;
    sim::Library library;
};

// Records are never freed: a module handle stays a valid pointer for the
// whole run, as a loaded library is never unloaded. reset() only unregisters.
std::vector<std::unique_ptr<LibraryRecord>> g_allLibraries;
std::vector<LibraryRecord*> g_registered;
std::vector<sim::LoadCall> g_loadLog;
const wchar_t* const kDefaultSystemDirectory = L"C:\\Windows\\system32";
const wchar_t* const kDefaultProgramFiles64 = L"C:\\Program Files";

std::optional<std::wstring> g_systemDirectory = kDefaultSystemDirectory;
std::optional<std::wstring> g_programFiles64 = kDefaultProgramFiles64;

bool isPath(const std::wstring& name) { return name.find_first_of(L"\\:") != std::wstring::npos; }

plat::ModuleHandle find(const std::wstring& path) {
    const std::wstring key = folded(path);
    for (LibraryRecord* record : g_registered)
        if (record->foldedPath == key) return reinterpret_cast<plat::ModuleHandle>(record);
    return nullptr;
}

// A library found and loaded takes one reference, which the program keeps to
// its end.
plat::ModuleHandle logged(const std::wstring& path, bool fullPathOnly, plat::ModuleHandle module) {
    if (module != nullptr && sim::detail::failsNow(fullPathOnly ? "LoadLibraryExW" : "LoadLibraryW", path))
        module = nullptr;
    g_loadLog.push_back({path, fullPathOnly, module != nullptr});
    if (module != nullptr) sim::detail::made(sim::detail::Kind::Module);
    return module;
}

}  // namespace

namespace plat {

ModuleHandle loadLibrary(const std::wstring& path) { return logged(path, false, find(path)); }

ModuleHandle loadLibraryByFullPath(const std::wstring& fullPath) {
    // The restricted search accepts only a full path.
    return logged(fullPath, true, isPath(fullPath) ? find(fullPath) : nullptr);
}

void* procAddress(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    const auto* record = reinterpret_cast<const LibraryRecord*>(module);
    auto it = record->library.exports.find(name);
    if (it == record->library.exports.end() || sim::detail::failsNow("GetProcAddress")) return nullptr;
    return it->second;
}

bool systemDirectory(std::wstring& out) {
    if (!g_systemDirectory || sim::detail::failsNow("GetSystemDirectoryW")) return false;
    out = *g_systemDirectory;
    return true;
}

bool programFiles64Directory(std::wstring& out) {
    if (!g_programFiles64 || sim::detail::failsNow("SHGetKnownFolderPath")) return false;
    out = *g_programFiles64;
    return true;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetLibraries() {
    g_registered.clear();
    g_loadLog.clear();
    g_systemDirectory = kDefaultSystemDirectory;
    g_programFiles64 = kDefaultProgramFiles64;
}
}  // namespace detail

void addLibrary(const std::wstring& path, Library library) {
    const std::wstring key = detail::folded(path);
    std::erase_if(g_registered, [&](const LibraryRecord* r) { return r->foldedPath == key; });
    g_allLibraries.push_back(std::make_unique<LibraryRecord>(LibraryRecord{key, std::move(library)}));
    g_registered.push_back(g_allLibraries.back().get());
}

void unloadAtExit(plat::ModuleHandle module) {
    if (module != nullptr) detail::released(detail::Kind::Module);
}

void setSystemDirectory(std::optional<std::wstring> dir) { g_systemDirectory = std::move(dir); }
void setProgramFiles64Directory(std::optional<std::wstring> dir) { g_programFiles64 = std::move(dir); }
const std::vector<LoadCall>& libraryLoadLog() { return g_loadLog; }

}  // namespace sim
