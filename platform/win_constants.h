// The messages the window procedures switch on, under names of our own so
// that they never collide with the macros of <windows.h> in the Win32 build.
// The values are the platform's; the Win32 implementation passes them through
// unchanged. The numbers that one platform call takes live with that call
// (window.h, tray.h, gdi.h, devices.h, wmi.h).
#pragma once

#include <cstdint>

namespace win {

// Window messages.
constexpr std::uint32_t kWmCreate = 0x0001;
constexpr std::uint32_t kWmDestroy = 0x0002;
constexpr std::uint32_t kWmPaint = 0x000F;
constexpr std::uint32_t kWmClose = 0x0010;
constexpr std::uint32_t kWmSetFont = 0x0030;
constexpr std::uint32_t kWmContextMenu = 0x007B;
constexpr std::uint32_t kWmNcLButtonDown = 0x00A1;
constexpr std::uint32_t kWmCommand = 0x0111;
constexpr std::uint32_t kWmTimer = 0x0113;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
constexpr std::uint32_t kWmRButtonUp = 0x0205;
constexpr std::uint32_t kWmApp = 0x8000;
constexpr std::uint32_t kTrayCallbackMessage = kWmApp + 1;  // 0x8001

// WM_NCLBUTTONDOWN's hit-test code for the caption: the system's move loop.
constexpr std::uintptr_t kHtCaption = 2;

}  // namespace win
