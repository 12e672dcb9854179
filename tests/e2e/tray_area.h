// The program's notification-area entry as another process can observe it.
#pragma once

#include <windows.h>

#include <optional>

namespace e2e {

inline constexpr UINT kTrayId = 1;

// True while the shell holds an entry for (owner, id). A modification that
// changes nothing (uFlags 0) succeeds only for an existing entry; Wine's
// shell answers it for entries of other processes as well.
bool trayEntryExists(HWND owner, UINT id = kTrayId);

// Deletes the entry (owner, id) as a shell that ends drops it. Wine's shell
// takes about two seconds to answer.
bool removeTrayEntry(HWND owner, UINT id = kTrayId);

// Where the notification area is drawn, in screen coordinates.
//
// On Xvfb there is no X tray manager, so Wine's explorer cannot dock icons
// into an X system tray and instead shows them in its own top-level window,
// "Wine System Tray" (class "__winex11_standalone_tray"), drawing each icon
// scaled to the small icon size. Inside a Wine virtual desktop the icons are
// drawn in the taskbar ("Shell_TrayWnd") instead. Either window is searched
// for; the icon itself is then located by its background colour.
std::optional<RECT> trayArea();

}  // namespace e2e
