// What the user's hand does and sees from outside the program: real mouse
// input, and the program's open pop-up menus.
#pragma once

#include <windows.h>

#include <vector>

#include "app_process.h"

namespace e2e {

// Real mouse input at a screen point, as the user's hand would give it:
// a move there, with the button flags (MOUSEEVENTF_LEFTDOWN, ...) if any.
bool mouseAt(POINT at, DWORD buttonFlags);

// Puts the pointer back, with real input, where it was when this was made.
// Under Wine 8 on Xvfb, once real input has moved the pointer, a later
// SetCursorPos of the driver no longer reaches the program's GetCursorPos
// (the next test's menu opened where this one had right-clicked); real input
// that puts it back where it was makes SetCursorPos work again.
class PointerPutBack {
public:
    PointerPutBack() { GetCursorPos(&at_); }
    ~PointerPutBack() { mouseAt(at_, 0); }
    PointerPutBack(const PointerPutBack&) = delete;
    PointerPutBack& operator=(const PointerPutBack&) = delete;

private:
    POINT at_{};
};

// The program's open pop-up menus. Menus live per process under Wine, so
// they are looked at from outside, as windows of the menu class.
std::vector<HWND> openMenusOf(const AppProcess& app);

// The program's open pop-up menu, if any.
HWND openMenuOf(const AppProcess& app);

// The program's pop-up menu once it is open, polled for one tick's bound;
// null when none opened.
HWND waitForMenu(const AppProcess& app);

}  // namespace e2e
