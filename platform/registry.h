// The Windows registry (advapi32): keys opened for one read or write and
// closed again at once. Results are Win32 error codes (0 = success).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum class RegRoot { CurrentUser, LocalMachine };

// An open registry key, closed (RegCloseKey) when the object goes away.
class RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // RegOpenKeyExW(root, path, 0, access).
    static long open(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out);
    // RegCreateKeyExW(root, path, no class, REG_OPTION_NON_VOLATILE, access,
    // default security).
    static long create(RegRoot root, const std::wstring& path, std::uint32_t access, RegKey& out);

    explicit operator bool() const { return handle_ != nullptr; }

    // RegQueryValueExW. `size` is the buffer size in bytes on entry and the
    // value's size on return; `type` may be null when the caller does not ask
    // for it. `data` may be null to ask for the size alone.
    long queryValue(const std::wstring& name, void* data, std::uint32_t* size, std::uint32_t* type) const;
    // RegSetValueExW.
    long setValue(const std::wstring& name, std::uint32_t type, const void* data, std::uint32_t size) const;
    // RegDeleteValueW.
    long deleteValue(const std::wstring& name) const;

private:
    void* handle_ = nullptr;  // HKEY
};

}  // namespace plat
