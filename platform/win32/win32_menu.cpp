// Pop-up menus through user32.
#include "platform/menu.h"

#include <windows.h>

namespace plat {
namespace {

HMENU asMenu(MenuHandle menu) { return reinterpret_cast<HMENU>(menu); }

}  // namespace

void destroyMenu(MenuHandle menu) { DestroyMenu(asMenu(menu)); }

UniqueMenu createPopupMenu() { return UniqueMenu(reinterpret_cast<MenuHandle>(CreatePopupMenu())); }

bool appendMenuItem(MenuHandle menu, std::uintptr_t id, const std::wstring& text, bool checked) {
    return AppendMenuW(asMenu(menu), MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), id, text.c_str()) != FALSE;
}

bool appendMenuSeparator(MenuHandle menu) { return AppendMenuW(asMenu(menu), MF_SEPARATOR, 0, nullptr) != FALSE; }

void trackPopupMenu(MenuHandle menu, Point at, WindowHandle owner) {
    // TPM_RIGHTBUTTON alone: left and top aligned at the point, and the
    // button that opened the menu from the tray can choose in it too.
    const HWND window = reinterpret_cast<HWND>(owner);
    TrackPopupMenu(asMenu(menu), TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    // A menu opened from the notification area, whose owner was brought to
    // the foreground for it, needs a message to the owner once it closes:
    // without it the next menu may fail to close when the user clicks
    // elsewhere, or the first click after it is lost.
    if (window) PostMessageW(window, WM_NULL, 0, 0);
}

}  // namespace plat
