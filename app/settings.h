// The user's settings in the registry, and start-with-Windows registration.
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

// Registration: a logon task per user, named for the user (startupTaskName).
// Older registrations used a task of the plain name and the value of that
// name in the current user's Run key.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupName[] = L"Ondravel";

// "Ondravel (S-1-5-21-...)": the logon task of the user with this SID.
std::wstring startupTaskName(const std::wstring& userSid);

// The stored 32-bit value, or `fallback` when the key or value is missing,
// unreadable or not a REG_DWORD.
std::uint32_t loadSetting(const std::wstring& name, std::uint32_t fallback);
// Writes a REG_DWORD, creating the key; failures are silent.
void saveSetting(const std::wstring& name, std::uint32_t value);

// True when the program is registered to start with Windows for the current
// user.
bool startupEnabled();
// Registers when not registered, unregisters otherwise; silent on failure.
void toggleStartup();
