// Windows user interface (user32): window classes and windows, messages, the
// timer, the message loop, screen metrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"

namespace win {

// Window and class styles, the platform's values.
constexpr std::uint32_t kWsPopup = 0x80000000u;
constexpr std::uint32_t kWsChild = 0x40000000u;
constexpr std::uint32_t kWsVisible = 0x10000000u;
constexpr std::uint32_t kWsCaption = 0x00C00000u;
constexpr std::uint32_t kWsVScroll = 0x00200000u;
constexpr std::uint32_t kWsSysMenu = 0x00080000u;
constexpr std::uint32_t kWsExTopmost = 0x00000008u;
constexpr std::uint32_t kWsExToolWindow = 0x00000080u;
constexpr std::uint32_t kWsExClientEdge = 0x00000200u;
constexpr std::uint32_t kEsMultiline = 0x0004u;
constexpr std::uint32_t kEsReadOnly = 0x0800u;
constexpr std::uint32_t kCsDblClks = 0x0008u;
// The system's choice of position or size.
constexpr std::int32_t kCwUseDefault = static_cast<std::int32_t>(0x80000000u);
// The system colour index of a button's face.
constexpr int kColorBtnFace = 15;

}  // namespace win

namespace plat {

// A window procedure as the logic writes it. The Win32 implementation calls it
// from a real WNDPROC with the same arguments.
using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// GetModuleHandleW(nullptr): the program's own module.
ModuleHandle currentModule();
// LoadIconW(module, MAKEINTRESOURCE(id)): a shared icon, never destroyed.
IconHandle loadAppIcon(ModuleHandle module, int resourceId);

struct WindowClass {
    std::wstring name;
    std::uint32_t style = 0;
    WindowProc proc = nullptr;
    ModuleHandle instance = nullptr;
    IconHandle icon = nullptr;
    // 0 for no background brush, else a system colour index + 1
    // (COLOR_BTNFACE + 1 = 16).
    int background = 0;
};
// RegisterClassW with no extra bytes, the arrow cursor and no menu.
bool registerWindowClass(const WindowClass& windowClass);

struct WindowSpec {
    std::uint32_t exStyle = 0;
    std::wstring className;
    std::wstring title;
    std::uint32_t style = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    WindowHandle parent = nullptr;
    std::uintptr_t controlId = 0;  // the "menu" argument of a child window
    ModuleHandle instance = nullptr;
};
// CreateWindowExW with no creation parameter. Null on failure.
WindowHandle createWindow(const WindowSpec& spec);
bool destroyWindow(WindowHandle window);
// Shows or hides the window (ShowWindow with SW_SHOW or SW_HIDE).
void setWindowVisible(WindowHandle window, bool visible);
// Puts the window into the topmost band or takes it out, without moving or
// resizing it.
bool setWindowTopmost(WindowHandle window, bool topmost);
// New outer size; the window keeps its place and its stacking order.
bool resizeWindow(WindowHandle window, std::int32_t width, std::int32_t height);
bool getWindowRect(WindowHandle window, Rect& out);
bool getClientRect(WindowHandle window, Rect& out);
// InvalidateRect(window, whole area, erase).
void invalidateWindow(WindowHandle window, bool erase);
// SetWindowRgn: on success the window owns the region.
void setWindowRegion(WindowHandle window, UniqueRegion region, bool redraw);
void setWindowText(WindowHandle window, const std::wstring& text);
// GetWindowTextLengthW then GetWindowTextW: the whole text.
std::wstring getWindowText(WindowHandle window);
void setForegroundWindow(WindowHandle window);

std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void postQuitMessage(int exitCode);
// SetTimer with no timer procedure.
bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs);
// GetMessageW / TranslateMessage / DispatchMessageW until the quit message;
// returns its exit code.
int runMessageLoop();

// GetSystemMetrics(SM_CXSCREEN).
std::int32_t primaryScreenWidth();
// The work area of every monitor (EnumDisplayMonitors, then GetMonitorInfoW of
// each): the monitor less the taskbar and any bar docked like it. False, with
// nothing in `out`, when some monitor could not be read.
bool monitorWorkAreas(std::vector<Rect>& out);
// SetWindowPos to the new place: the same size and stacking order, not
// activated.
bool moveWindow(WindowHandle window, std::int32_t x, std::int32_t y);
bool getCursorPos(Point& out);

// RegisterWindowMessageW: the number the system gives a message name, the same
// in every process of the session; 0 on failure.
std::uint32_t registerWindowMessage(const std::wstring& name);
// ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr): the
// message reaches the window also from processes of lower integrity, which
// the system otherwise keeps from sending to an elevated program.
bool allowMessageFromLowerIntegrity(WindowHandle window, std::uint32_t message);

}  // namespace plat
