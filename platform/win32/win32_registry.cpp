// The registry through advapi32.
#include "platform/registry.h"

#include <windows.h>

#include <utility>

namespace plat {
namespace {

HKEY rootKey(RegRoot root) { return root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

HKEY asKey(void* handle) { return static_cast<HKEY>(handle); }

}  // namespace

RegKey::~RegKey() {
    if (handle_) RegCloseKey(asKey(handle_));
}

RegKey::RegKey(RegKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        if (handle_) RegCloseKey(asKey(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

long RegKey::open(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out) {
    out = RegKey();
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(rootKey(root), path.c_str(), 0, access, &key);
    if (status == ERROR_SUCCESS) out.handle_ = key;
    return status;
}

long RegKey::create(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out) {
    out = RegKey();
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(rootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           access, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) out.handle_ = key;
    return status;
}

long RegKey::queryValue(const std::wstring& name, void* data, std::uint32_t* size, std::uint32_t* type) const {
    if (!handle_) return ERROR_INVALID_HANDLE;
    // The API cannot be told a buffer without its size.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    DWORD dwSize = size ? *size : 0;
    DWORD dwType = REG_NONE;
    const LSTATUS status = RegQueryValueExW(asKey(handle_), name.c_str(), nullptr, type ? &dwType : nullptr,
                                            static_cast<BYTE*>(data), size ? &dwSize : nullptr);
    // Only an answer about the value itself is passed on: a missing value or
    // a refused read leaves the caller's size and type as they were.
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        if (size) *size = dwSize;
        if (type) *type = dwType;
    }
    return status;
}

long RegKey::setValue(const std::wstring& name, std::uint32_t type, const void* data, std::uint32_t size) const {
    if (!handle_) return ERROR_INVALID_HANDLE;
    return RegSetValueExW(asKey(handle_), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

long RegKey::deleteValue(const std::wstring& name) const {
    if (!handle_) return ERROR_INVALID_HANDLE;
    return RegDeleteValueW(asKey(handle_), name.c_str());
}

}  // namespace plat
