/*
 * Probes and removes the program's notification entry through Shell_NotifyIconW, and finds the
 * window that draws the tray by trying the standalone tray by class, then by title, then the
 * taskbar.
 */
#include "tray_area.h"

#include <shellapi.h>

namespace e2e {

bool trayEntryExists(HWND owner, UINT id) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof probe;
    probe.hWnd = owner;
    probe.uID = id;
    probe.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

bool removeTrayEntry(HWND owner, UINT id) {
    NOTIFYICONDATAW entry{};
    entry.cbSize = sizeof entry;
    entry.hWnd = owner;
    entry.uID = id;
    return Shell_NotifyIconW(NIM_DELETE, &entry) != FALSE;
}

std::optional<RECT> trayArea() {
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (tray == nullptr) tray = FindWindowW(nullptr, L"Wine System Tray");
    // The taskbar is tried when the earlier match is missing or hidden; a hidden taskbar or a
    // zero-sized rectangle gives no area.
    if (tray == nullptr || !IsWindowVisible(tray)) tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (tray == nullptr || !IsWindowVisible(tray)) return std::nullopt;
    RECT area{};
    if (!GetWindowRect(tray, &area) || area.right <= area.left || area.bottom <= area.top) return std::nullopt;
    return area;
}

}  // namespace e2e
