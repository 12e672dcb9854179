// The user's settings in the registry.
#pragma once

#include <cstdint>
#include <string>

// HKCU\Software\Ondravel, REG_DWORD values.
inline constexpr wchar_t kSettingsKey[] = L"Software\\Ondravel";
inline constexpr wchar_t kSettingTopMost[] = L"TopMost";
inline constexpr wchar_t kSettingShowWidget[] = L"ShowWidget";
inline constexpr wchar_t kSettingX[] = L"X";
inline constexpr wchar_t kSettingY[] = L"Y";
// Stored in "X" and "Y" when no position is stored.
inline constexpr std::uint32_t kNoPosition = 0x80000000u;

// The stored 32-bit value, or `fallback` when the key or value is missing,
// unreadable or not a REG_DWORD.
std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback);
// Writes a REG_DWORD, creating the key; failures are silent.
void saveSetting(const std::wstring& name, std::uint32_t value);
