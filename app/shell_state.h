// The process-wide state of the application shell.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/tray.h"
#include "platform/types.h"

extern plat::WindowHandle g_widget;   // the widget: owner of the tray entry, timer and callbacks
extern plat::UniqueGdiObject g_font;  // the one UI font, for the whole run
extern plat::TrayEntry g_nid;         // the tray entry as published to the shell
extern plat::UniqueIcon g_trayIcon;   // owns the picture g_nid.icon points at
// The shell took NIM_SETVERSION 4: it reports a right-click on the entry as
// WM_RBUTTONUP followed by WM_CONTEXTMENU. Otherwise it sends only the first.
extern bool g_trayVersion4;
// The shell holds the entry, as far as the last call to it told. While it does
// not (the add failed, a modification found the entry gone) every refresh
// adds it again.
extern bool g_trayAdded;
// The number of "TaskbarCreated", which a shell that has (re)started posts to
// every top-level window; 0 when it could not be registered.
extern std::uint32_t g_taskbarCreatedMessage;
extern bool g_topmost;
extern bool g_showWidget;

// Back to the state before start-up. For tests.
void resetShellState();
