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
constexpr std::uint32_t kWmSettingChange = 0x001A;
constexpr std::uint32_t kWmSetFont = 0x0030;
constexpr std::uint32_t kWmContextMenu = 0x007B;
constexpr std::uint32_t kWmDisplayChange = 0x007E;
constexpr std::uint32_t kWmNcLButtonDown = 0x00A1;
constexpr std::uint32_t kWmCommand = 0x0111;
constexpr std::uint32_t kWmTimer = 0x0113;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
constexpr std::uint32_t kWmRButtonUp = 0x0205;
constexpr std::uint32_t kWmDeviceChange = 0x0219;
constexpr std::uint32_t kWmWtsSessionChange = 0x02B1;
constexpr std::uint32_t kWmApp = 0x8000;
constexpr std::uint32_t kTrayCallbackMessage = kWmApp + 1;  // 0x8001

// WM_NCLBUTTONDOWN's hit-test code for the caption: the system's move loop.
constexpr std::uintptr_t kHtCaption = 2;

// WM_SETTINGCHANGE's wParam when the work area changed (SPI_SETWORKAREA).
constexpr std::uintptr_t kSpiSetWorkArea = 0x002F;

// WM_DEVICECHANGE's events (wParam): a device node came or went, and a device
// of a kind the window asked about (or a volume) arrived or is gone.
constexpr std::uintptr_t kDbtDevNodesChanged = 0x0007;
constexpr std::uintptr_t kDbtDeviceArrival = 0x8000;
constexpr std::uintptr_t kDbtDeviceRemoveComplete = 0x8004;

// WM_WTSSESSION_CHANGE's events (wParam).
constexpr std::uintptr_t kWtsConsoleConnect = 0x1;
constexpr std::uintptr_t kWtsConsoleDisconnect = 0x2;
constexpr std::uintptr_t kWtsRemoteConnect = 0x3;
constexpr std::uintptr_t kWtsRemoteDisconnect = 0x4;
constexpr std::uintptr_t kWtsSessionLock = 0x7;
constexpr std::uintptr_t kWtsSessionUnlock = 0x8;

}  // namespace win
