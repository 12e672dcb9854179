// The file system as far as the program asks it: which files and folders
// exist, who may change them, the path a file is really reached by and the
// kind of volume holding it. A fresh machine holds the program installed
// under Program Files as an installer running as administrator leaves it.
#include <map>

#include "platform/file_security.h"
#include "platform/sim/sim_state.h"

namespace {

struct FileRecord {
    std::wstring path;                                  // as given
    std::optional<std::vector<std::uint8_t>> security;  // nothing: reading it is denied
};

std::map<std::wstring, FileRecord> g_files;          // by folded path
std::map<std::wstring, std::wstring> g_finalPaths;   // by folded path
std::map<std::wstring, std::uint32_t> g_driveTypes;  // by folded root

const FileRecord* fileAt(const std::wstring& path) {
    const auto it = g_files.find(sim::detail::folded(path));
    return it == g_files.end() ? nullptr : &it->second;
}

}  // namespace

namespace sim::detail {
void resetFiles() {
    g_files.clear();
    g_finalPaths.clear();
    g_driveTypes.clear();
    setFileSecurity(L"C:\\", sddlDescriptor(kSddlVolumeRoot));
    setFileSecurity(L"C:\\Program Files", sddlDescriptor(kSddlProgramFiles));
    setFileSecurity(L"C:\\Program Files\\Ondravel", sddlDescriptor(kSddlInstalledFolder));
    setFileSecurity(L"C:\\Program Files\\Ondravel\\ondravel.exe", sddlDescriptor(kSddlInstalledProgram));
}
}  // namespace sim::detail

namespace plat {

bool readFileSecurity(const std::wstring& path, std::vector<std::uint8_t>& descriptor) {
    descriptor.clear();
    const FileRecord* file = fileAt(path);
    if (file == nullptr || !file->security || sim::detail::failsNow("GetNamedSecurityInfoW", path)) return false;
    descriptor = *file->security;
    return true;
}

std::wstring finalPathOf(const std::wstring& path) {
    if (fileAt(path) == nullptr || sim::detail::failsNow("GetFinalPathNameByHandleW", path)) return {};
    const auto link = g_finalPaths.find(sim::detail::folded(path));
    return link != g_finalPaths.end() ? link->second : path;
}

bool isLocalFixedVolume(const std::wstring& root) {
    if (sim::detail::failsNow("GetDriveTypeW", root)) return false;
    const auto it = g_driveTypes.find(sim::detail::folded(root));
    return (it != g_driveTypes.end() ? it->second : sim::kDriveFixed) == sim::kDriveFixed;
}

bool samePath(const std::wstring& a, const std::wstring& b) { return sim::detail::folded(a) == sim::detail::folded(b); }

}  // namespace plat

namespace sim {

void setFileSecurity(const std::wstring& path, std::vector<std::uint8_t> descriptor) {
    g_files[detail::folded(path)] = {path, std::move(descriptor)};
}

void denyFileSecurity(const std::wstring& path) {
    FileRecord& file = g_files[detail::folded(path)];
    if (file.path.empty()) file.path = path;
    file.security.reset();
}

void removeFile(const std::wstring& path) { g_files.erase(detail::folded(path)); }

void setFinalPath(const std::wstring& path, const std::wstring& finalPath) {
    g_finalPaths[detail::folded(path)] = finalPath;
}

void setDriveType(const std::wstring& root, std::uint32_t type) { g_driveTypes[detail::folded(root)] = type; }

}  // namespace sim
