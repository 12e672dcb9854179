// The registry through advapi32.
#include "platform/registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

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

// Queries `name` into `buffer` (never null: the call would then report the
// size alone and succeed), whose size goes in and the value's size comes
// back. Only a complete answer counts: a value that does not fit (the call
// asks for more data) is as good as missing, and the bytes returned never
// exceed the buffer.
bool queryValue(HKEY key, const std::wstring& name, BYTE* buffer, DWORD& size, DWORD& type) {
    const DWORD capacity = size;
    type = REG_NONE;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS) return false;
    size = std::min(size, capacity);
    return true;
}

}  // namespace

bool readRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t& out) {
    const UniqueKey key = openKey(root, path, KEY_READ);
    if (!key) return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    if (!queryValue(key.get(), name, reinterpret_cast<BYTE*>(&value), size, type)) return false;
    if (type != REG_DWORD || size != sizeof value) return false;
    out = value;
    return true;
}

bool readRegistryString(RegRoot root, const std::wstring& path, const std::wstring& name, std::size_t maxBytes,
                        std::wstring& out) {
    const UniqueKey key = openKey(root, path, KEY_READ);
    if (!key) return false;
    // A buffer of at least one unit, so that it is never null even for a
    // limit of 0; the call is told the limit itself.
    const std::size_t limit = std::min<std::size_t>(maxBytes, MAXDWORD);
    std::vector<wchar_t> buffer(std::max<std::size_t>((limit + sizeof(wchar_t) - 1) / sizeof(wchar_t), 1));
    auto size = static_cast<DWORD>(limit);
    DWORD type = REG_NONE;
    if (!queryValue(key.get(), name, reinterpret_cast<BYTE*>(buffer.data()), size, type)) return false;
    if (type != REG_SZ) return false;
    // Stored data need not end with a zero: never read past the bytes returned.
    const std::size_t units = size / sizeof(wchar_t);
    out.assign(buffer.data(), std::find(buffer.data(), buffer.data() + units, L'\0'));
    return true;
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
