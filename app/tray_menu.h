// The tray icon's context menu, its commands and the tray callback.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Menu command ids.
inline constexpr std::uintptr_t kCommandTempReport = 101;
inline constexpr std::uintptr_t kCommandSpecReport = 102;
inline constexpr std::uintptr_t kCommandTopMost = 103;
inline constexpr std::uintptr_t kCommandShowWidget = 104;
inline constexpr std::uintptr_t kCommandStartup = 105;
inline constexpr std::uintptr_t kCommandExit = 106;

inline constexpr wchar_t kTempReportTitle[] = L"温度の詳細";
inline constexpr wchar_t kSpecReportTitle[] = L"スペック詳細";

// Builds the context menu with the switches as they are now, tracks it at the
// mouse pointer with `owner` in front, and destroys it once it has closed.
// The chosen command reaches `owner` afterwards as WM_COMMAND.
void showMenu(plat::WindowHandle owner);

// WM_COMMAND at the widget: the command id is the low word of wParam; ids
// other than 101 to 106 are ignored.
void runMenuCommand(std::uintptr_t wParam);

// The tray entry's callback message: the event code is the low word of lParam.
void onTrayCallback(std::intptr_t lParam);

// Shows or hides the widget, remembering the choice; the flag and the window
// change even when the registry cannot be written.
void setWidgetShown(bool shown);
