/*
 * Drives the mouse with synthetic absolute input and finds the program's visible pop-up menus;
 * waitForMenu polls until one shows or the tick timeout passes, and returns null then.
 */
#include "user_input.h"

#include <vector>

#include "e2e_fixture.h"
#include "wait_until.h"

namespace e2e {
namespace {

// The class of the system's pop-up menu windows.
constexpr wchar_t kPopupMenuClass[] = L"#32768";

}  // namespace

bool mouseAt(POINT at, DWORD buttonFlags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Normalised so that (n * screen size) >> 16 gives the point back exactly.
    const auto normalised = [](LONG value, int size) { return static_cast<LONG>((value * 65536LL + size - 1) / size); };
    input.mi.dx = normalised(at.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalised(at.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlags;
    const bool sent = SendInput(1, &input, sizeof input) == 1;
    // Pauses 50 ms after every send, successful or not.
    Sleep(50);
    return sent;
}

std::vector<HWND> openMenusOf(const AppProcess& app) {
    std::vector<HWND> menus = app.windows(kPopupMenuClass);
    // Menu windows of this class can exist hidden, so only the visible ones count as open.
    std::erase_if(menus, [](HWND menu) { return !IsWindowVisible(menu); });
    return menus;
}

HWND openMenuOf(const AppProcess& app) {
    const std::vector<HWND> menus = openMenusOf(app);
    // With several menus open, the first one that app.windows lists is taken.
    return menus.empty() ? nullptr : menus.front();
}

HWND waitForMenu(const AppProcess& app) {
    HWND menu = nullptr;
    waitUntil([&] { return (menu = openMenuOf(app)) != nullptr; }, kTickTimeoutMs);
    return menu;
}

}  // namespace e2e
