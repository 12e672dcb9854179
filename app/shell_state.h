// The process-wide state of the application shell.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

extern plat::WindowHandle g_widget;  // the widget: owner of the tray entry, timer and callbacks
extern plat::UniqueFont g_font;      // the one UI font, for the whole run
extern bool g_topmost;
extern bool g_showWidget;

// Back to the state before start-up, the tray entry's included. For tests.
void resetShellState();
