// Window classes, windows, messages, the timer, the message loop and screen
// metrics through user32.
#include "platform/window.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace plat {
namespace {

HWND asWindow(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle fromWindow(HWND window) { return reinterpret_cast<WindowHandle>(window); }

Rect fromRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// The logic's window procedures are plain functions; the system needs a
// WNDPROC. Each registered class takes one slot of a fixed table, and each
// slot has its own compiled trampoline, so the procedure is found without a
// lookup and without extra class or window bytes.
constexpr std::size_t kClassSlots = 16;
std::array<WindowProc, kClassSlots> g_slotProcs{};

template <std::size_t Slot>
LRESULT CALLBACK trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowProc proc = g_slotProcs[Slot];
    if (!proc) return DefWindowProcW(window, message, wParam, lParam);
    // An exception must not unwind through the system's frames that called
    // us; the message then gets the default handling.
    try {
        return proc(fromWindow(window), message, wParam, lParam);
    } catch (...) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

template <std::size_t... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> makeTrampolines(std::index_sequence<Slots...>) {
    return {&trampoline<Slots>...};
}
constexpr std::array<WNDPROC, kClassSlots> kTrampolines = makeTrampolines(std::make_index_sequence<kClassSlots>{});

struct MonitorWalk {
    std::vector<Rect> areas;
    bool complete = true;
};

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MonitorWalk& walk = *reinterpret_cast<MonitorWalk*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) {
        // A monitor left out would make a widget on it look out of reach.
        walk.complete = false;
        return FALSE;
    }
    walk.areas.push_back(fromRect(info.rcWork));
    return TRUE;
}

}  // namespace

ModuleHandle currentModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleW(nullptr)); }

IconHandle loadAppIcon(ModuleHandle module, int resourceId) {
    return reinterpret_cast<IconHandle>(LoadIconW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(resourceId)));
}

bool registerWindowClass(const WindowClass& windowClass) {
    if (!windowClass.proc) return false;
    std::size_t slot = 0;
    while (slot < kClassSlots && g_slotProcs[slot]) ++slot;
    if (slot == kClassSlots) return false;

    WNDCLASSW wc{};
    wc.style = windowClass.style;
    wc.lpfnWndProc = kTrampolines[slot];
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = reinterpret_cast<HINSTANCE>(windowClass.instance);
    wc.hIcon = reinterpret_cast<HICON>(windowClass.icon);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground =
        windowClass.background ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(windowClass.background)) : nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = windowClass.name.c_str();

    // The slot is filled before registering: nothing can reach the
    // trampoline until a window of the class exists.
    g_slotProcs[slot] = windowClass.proc;
    if (RegisterClassW(&wc) == 0) {
        g_slotProcs[slot] = nullptr;
        return false;
    }
    return true;
}

WindowHandle createWindow(const WindowSpec& spec) {
    HWND window =
        CreateWindowExW(spec.exStyle, spec.className.c_str(), spec.title.c_str(), spec.style, spec.x, spec.y,
                        spec.width, spec.height, asWindow(spec.parent), reinterpret_cast<HMENU>(spec.controlId),
                        reinterpret_cast<HINSTANCE>(spec.instance), nullptr);
    return fromWindow(window);
}

bool destroyWindow(WindowHandle window) { return DestroyWindow(asWindow(window)) != FALSE; }

void setWindowVisible(WindowHandle window, bool visible) { ShowWindow(asWindow(window), visible ? SW_SHOW : SW_HIDE); }

bool setWindowTopmost(WindowHandle window, bool topmost) {
    return SetWindowPos(asWindow(window), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE) != FALSE;
}

bool resizeWindow(WindowHandle window, std::int32_t width, std::int32_t height) {
    return SetWindowPos(asWindow(window), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE) != FALSE;
}

bool getWindowRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetWindowRect(asWindow(window), &r)) return false;
    out = fromRect(r);
    return true;
}

bool getClientRect(WindowHandle window, Rect& out) {
    RECT r{};
    if (!GetClientRect(asWindow(window), &r)) return false;
    out = fromRect(r);
    return true;
}

void invalidateWindow(WindowHandle window, bool erase) { InvalidateRect(asWindow(window), nullptr, erase); }

void setWindowRegion(WindowHandle window, UniqueRegion region, bool redraw) {
    // On success the window owns the region; on failure it stays ours and the
    // holder deletes it.
    if (SetWindowRgn(asWindow(window), reinterpret_cast<HRGN>(region.get()), redraw)) region.release();
}

void setWindowText(WindowHandle window, const std::wstring& text) { SetWindowTextW(asWindow(window), text.c_str()); }

std::wstring getWindowText(WindowHandle window) {
    const int length = GetWindowTextLengthW(asWindow(window));
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(asWindow(window), text.data(), length + 1);
    // The length may be an upper bound; keep what was actually copied.
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

void setForegroundWindow(WindowHandle window) { SetForegroundWindow(asWindow(window)); }

std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return SendMessageW(asWindow(window), message, wParam, lParam);
}

std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return DefWindowProcW(asWindow(window), message, wParam, lParam);
}

void postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs) {
    return SetTimer(asWindow(window), id, periodMs, nullptr) != 0;
}

int runMessageLoop() {
    MSG msg{};
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        // -1 is an error, not a message: looping on it would spin for ever.
        if (got == -1) return -1;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::int32_t primaryScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

bool monitorWorkAreas(std::vector<Rect>& out) {
    MonitorWalk walk;
    out.clear();
    if (!EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(&walk)) || !walk.complete)
        return false;
    out = std::move(walk.areas);
    return true;
}

bool moveWindow(WindowHandle window, std::int32_t x, std::int32_t y) {
    return SetWindowPos(asWindow(window), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

bool getCursorPos(Point& out) {
    POINT p{};
    if (!GetCursorPos(&p)) return false;
    out = Point{p.x, p.y};
    return true;
}

std::uint32_t registerWindowMessage(const std::wstring& name) { return RegisterWindowMessageW(name.c_str()); }

bool allowMessageFromLowerIntegrity(WindowHandle window, std::uint32_t message) {
    return ChangeWindowMessageFilterEx(asWindow(window), message, MSGFLT_ALLOW, nullptr) != FALSE;
}

}  // namespace plat
