#include "app/shell_state.h"

plat::WindowHandle g_widget = nullptr;
plat::UniqueGdiObject g_font;
plat::TrayEntry g_nid;
plat::UniqueIcon g_trayIcon;
bool g_trayVersion4 = false;
bool g_trayAdded = false;
std::uint32_t g_taskbarCreatedMessage = 0;
bool g_topmost = true;
bool g_showWidget = true;

void resetShellState() {
    g_widget = nullptr;
    g_font.reset();
    g_nid = plat::TrayEntry{};
    g_trayIcon.reset();
    g_trayVersion4 = false;
    g_trayAdded = false;
    g_taskbarCreatedMessage = 0;
    g_topmost = true;
    g_showWidget = true;
}
