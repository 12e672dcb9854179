// The Windows registry (advapi32), as the program uses it: each call opens its
// key, does its one read or write and closes the key again, so no key is ever
// left open. Every failure is a plain false: the callers fall back silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

enum class RegRoot { CurrentUser, LocalMachine };

// A REG_DWORD of exactly 4 bytes. False when the key or value is missing or
// unreadable, or the value has another type or size.
bool readRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t& out);

// A REG_SZ value whose data take at most `maxBytes`: its text ends at the
// first zero or at the end of the bytes returned, never beyond. False, as
// for a missing value, when the data are longer or the type is another one
// (REG_EXPAND_SZ and REG_MULTI_SZ included).
bool readRegistryString(RegRoot root, const std::wstring& path, const std::wstring& name, std::size_t maxBytes,
                        std::wstring& out);

// Writes a REG_DWORD, creating the key (and its parents) when missing.
bool writeRegistryDword(RegRoot root, const std::wstring& path, const std::wstring& name, std::uint32_t value);

// Deletes a value of an existing key; the key is not created.
bool deleteRegistryValue(RegRoot root, const std::wstring& path, const std::wstring& name);

// True when the value exists and can be read, whatever its type and size.
bool registryValueExists(RegRoot root, const std::wstring& path, const std::wstring& name);

}  // namespace plat
