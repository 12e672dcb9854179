// Run-time loading of libraries and the folders they are looked for in.
#include "platform/dynlib.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "platform/unique_handle.h"

namespace plat {
namespace {

HMODULE asModule(ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }
ModuleHandle fromModule(HMODULE module) { return reinterpret_cast<ModuleHandle>(module); }

bool knownFolder(const KNOWNFOLDERID& id, std::wstring& out) {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    const UniqueHandle<PWSTR, CoTaskMemFree> owned(path);  // to be freed even when the call failed
    const bool ok = SUCCEEDED(hr) && path;
    if (ok) out = path;
    return ok;
}

}  // namespace

ModuleHandle loadLibrary(const std::wstring& path) { return fromModule(LoadLibraryW(path.c_str())); }

ModuleHandle loadLibraryByFullPath(const std::wstring& fullPath) {
    return fromModule(
        LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}

void* procAddress(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(asModule(module), name));
}

bool systemDirectory(std::wstring& out) {
    // The call answers the size it needs (terminating null included) when the
    // buffer is too small; try again with that size.
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const UINT length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length == 0) return false;
        if (length < buffer.size()) {
            out.assign(buffer.data(), length);
            return true;
        }
        buffer.assign(length, L'\0');
    }
    return false;
}

bool programFiles64Directory(std::wstring& out) {
    return knownFolder(FOLDERID_ProgramFilesX64, out) || knownFolder(FOLDERID_ProgramFiles, out);
}

}  // namespace plat
