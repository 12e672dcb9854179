/*
 * Wraps HKEY_CURRENT_USER subkeys in a scoped handle and uses it to delete a key tree, to write a
 * REG_DWORD that creates the key when needed, and to read one back only when its type and size
 * match.
 */
#include "test_registry.h"

#include <windows.h>

namespace e2e {
namespace {

class UserKey {
public:
    // A failed create or open leaves key_ null, which every caller checks through get(); opening
    // without create asks for read access only.
    UserKey(const wchar_t* subkey, bool create) {
        const LSTATUS status = create ? RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
                                      : RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key_);
        if (status != ERROR_SUCCESS) key_ = nullptr;
    }
    ~UserKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool deleteUserKey(const wchar_t* subkey) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, subkey);
    // Whatever the two deletes return, success is judged afterwards by whether the key can still
    // be opened.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        RegDeleteKeyW(HKEY_CURRENT_USER, subkey);
    }
    return !UserKey(subkey, false).get();
}

bool writeUserDword(const wchar_t* subkey, const wchar_t* name, std::uint32_t value) {
    const UserKey key(subkey, true);
    if (!key.get()) return false;
    const DWORD data = value;
    return RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
}

std::optional<std::uint32_t> readUserDword(const wchar_t* subkey, const wchar_t* name) {
    const UserKey key(subkey, false);
    if (!key.get()) return std::nullopt;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    // A value of another type or size, such as a REG_QWORD or a string, reads as nothing rather
    // than as a truncated number.
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data) {
        return std::nullopt;
    }
    return data;
}

}  // namespace e2e
