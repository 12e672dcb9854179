// Starting with Windows: a logon task per user that starts the program
// elevated, without a prompt, at every logon. It is registered only when the
// program lies where only administrators can change it, and only for the user
// signed in at the desktop; otherwise the user is told why.
#pragma once

#include <string>

#include "platform/types.h"

// Registration: a logon task per user, named for the user (startupTaskName).
// Older registrations used a task of the plain name and the value of that
// name in the current user's Run key.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupName[] = L"Ondravel";

// "Ondravel (S-1-5-21-...)": the logon task of the user with this SID.
std::wstring startupTaskName(const std::wstring& userSid);

// The message box that says why the program was not registered.
inline constexpr wchar_t kStartupRefusalTitle[] = L"Ondravel";
// Others than administrators can change the program's file or a folder above it.
inline constexpr wchar_t kRefusedPlaceText[] =
    L"このプログラムは管理者以外でも書き換えられる場所にあるため、スタートアップに登録できません。\n"
    L"C:\\Program Files\\Ondravel など、管理者だけが変更できるフォルダーにインストールしてから登録してください。";
// The program runs as another user than the one signed in at the desktop.
inline constexpr wchar_t kRefusedUserText[] =
    L"このプログラムは、サインインしているユーザーとは別のユーザーの権限で動いているため、"
    L"スタートアップに登録できません。\n自動で起動させたいユーザーでサインインしてから登録してください。";

// True when the current user's logon task runs as that user, starts at that
// user's logon alone, and has one action that starts this very executable.
bool startupEnabled();
// Unregisters when registered. Otherwise registers, replacing a task of the
// user's that starts something else; or, when the user at the desktop or the
// program's place forbids it, tells the user in a message box owned by
// `owner` and changes nothing.
void toggleStartup(plat::WindowHandle owner);
