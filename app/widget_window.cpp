#include "app/widget_window.h"

#include "app/shell_state.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_refresh.h"
#include "presentation/widget_paint.h"
#include "sensors/readings.h"

void onTimerTick() {
    // Wraps instead of overflowing after 2^31 ticks (68 years of uptime).
    g_tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(g_tick) + 1u);
    refreshSensors(g_tick % 5 == 0);
    updateTrayAndWidget();
}

namespace {

void onCommand(std::uintptr_t wParam) {
    const std::uintptr_t id = wParam & 0xFFFF;
    if (id == kCommandExit && g_widget)
        plat::destroyWindow(g_widget);
}

void onDestroy() {
    plat::shellNotifyIcon(win::kNimDelete, g_nid);
    g_nid.icon = nullptr;
    g_trayIcon.reset();
    g_widget = nullptr;
    plat::postQuitMessage(0);
}

}  // namespace

std::intptr_t WidgetProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    switch (message) {
    case win::kWmTimer:
        onTimerTick();
        return 0;
    case win::kWmPaint:
        paintWidget(window);
        return 0;
    case win::kWmCommand:
        onCommand(wParam);
        return 0;
    case win::kWmDestroy:
        onDestroy();
        return 0;
    default:
        return plat::defWindowProc(window, message, wParam, lParam);
    }
}
