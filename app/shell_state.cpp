/*
 * Defines the shell's shared globals with their start-up values, which the reset restores.
 */
#include "app/shell_state.h"

#include "app/tray_entry.h"

plat::WindowHandle g_widget = nullptr;
plat::UniqueFont g_font;
bool g_topmost = true;
bool g_showWidget = true;

void resetShellState() {
    g_widget = nullptr;
    g_font.reset();
    resetTrayEntry();
    g_topmost = true;
    g_showWidget = true;
}
