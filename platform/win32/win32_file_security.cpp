// Security descriptors, final paths and volume kinds of files, through
// advapi32 and kernel32.
#include "platform/file_security.h"

#include <windows.h>
#include <aclapi.h>

#include "platform/unique_handle.h"

namespace plat {
namespace {

void freeLocal(void* memory) { LocalFree(memory); }
using LocalDescriptor = UniqueHandle<PSECURITY_DESCRIPTOR, freeLocal>;
using KernelHandle = UniqueHandle<HANDLE, CloseHandle>;

// The form of a path that reaches past MAX_PATH characters.
std::wstring longForm(const std::wstring& path) {
    return path.size() >= MAX_PATH && path.rfind(L"\\\\", 0) != 0 ? L"\\\\?\\" + path : path;
}

// A path GetFinalPathNameByHandleW gives ("\\?\C:\...", "\\?\UNC\server\...")
// in its everyday form.
std::wstring everydayForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

}  // namespace

bool readFileSecurity(const std::wstring& path, std::vector<std::uint8_t>& descriptor) {
    descriptor.clear();
    LocalDescriptor security;
    const std::wstring name = longForm(path);
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, security.put()) != ERROR_SUCCESS ||
        !security || !IsValidSecurityDescriptor(security.get())) {
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(security.get(), &control, &revision)) return false;
    if ((control & SE_SELF_RELATIVE) != 0) {
        const DWORD size = GetSecurityDescriptorLength(security.get());
        const auto* bytes = static_cast<const std::uint8_t*>(security.get());
        descriptor.assign(bytes, bytes + size);
        return true;
    }
    // The absolute form holds pointers: laid out as one block instead.
    DWORD size = 0;
    MakeSelfRelativeSD(security.get(), nullptr, &size);
    if (size == 0) return false;
    descriptor.assign(size, 0);
    if (!MakeSelfRelativeSD(security.get(), descriptor.data(), &size)) {
        descriptor.clear();
        return false;
    }
    descriptor.resize(size);
    return true;
}

std::wstring finalPathOf(const std::wstring& path) {
    // No access is asked for: the handle only names the file. Backup
    // semantics let it name a folder too.
    const HANDLE opened = CreateFileW(longForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return {};
    const KernelHandle file(opened);
    std::wstring final(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < final.size()) {
            final.resize(length);
            return everydayForm(final);
        }
        final.assign(length, L'\0');  // the size it asked for, its terminator included
    }
    return {};
}

bool isLocalFixedVolume(const std::wstring& root) { return GetDriveTypeW(root.c_str()) == DRIVE_FIXED; }

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace plat
