// The registry through advapi32.
#include "platform/registry.h"

#include <windows.h>

#include "platform/outside_bytes.h"
#include "platform/unique_handle.h"

namespace plat {
namespace {

void closeKey(HKEY key) { RegCloseKey(key); }
using UniqueKey = UniqueHandle<HKEY, closeKey>;

HKEY rootKey(RegRoot root) { return root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

UniqueKey openKey(RegRoot root, const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(rootKey(root), path.c_str(), 0, access, &key) != ERROR_SUCCESS) return UniqueKey();
    return UniqueKey(key);
}

// RegQueryValueExW of `name` into the buffer the portable reader hands over,
// which never passes a null buffer: the call would then report the size
// alone and succeed. A value that does not fit answers ERROR_MORE_DATA and so
// reads as missing.
ValueQuery valueQuery(HKEY key, const std::wstring& name) {
    return [key, &name](std::uint8_t* buffer, std::uint32_t capacity) {
        DWORD type = REG_NONE;
        DWORD size = capacity;
        const bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer, &size) == ERROR_SUCCESS;
        return ValueAnswer{ok, type, size};
    };
}

}  // namespace

bool readRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t& out) {
    const UniqueKey key = openKey(root, path, KEY_READ);
    return key && dwordFromQuery(valueQuery(key.get(), name), out);
}

bool readRegistryString(RegRoot root, const std::wstring& path, const std::wstring& name, std::size_t maxBytes,
                        std::wstring& out) {
    const UniqueKey key = openKey(root, path, KEY_READ);
    return key && stringFromQuery(maxBytes, valueQuery(key.get(), name), out);
}

bool writeRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(rootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const UniqueKey key(created);
    const DWORD data = value;
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
}

bool deleteRegistryValue(RegRoot root, const std::wstring& path, const std::wstring& name) {
    const UniqueKey key = openKey(root, path, KEY_WRITE);
    return key && RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool registryValueExists(RegRoot root, const std::wstring& path, const std::wstring& name) {
    const UniqueKey key = openKey(root, path, KEY_READ);
    // Without a buffer the call answers for the value alone, whatever its size.
    DWORD size = 0;
    return key && RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

}  // namespace plat
