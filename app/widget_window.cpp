#include "app/widget_window.h"

#include "app/drive_watch.h"
#include "app/session_watch.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/widget_place.h"
#include "app/tray_entry.h"
#include "app/tray_menu.h"
#include "platform/gdi.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/tray_refresh.h"
#include "presentation/widget_paint.h"
#include "app/report_window.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"

void onTimerTick() {
    // Wraps instead of overflowing after 2^31 ticks (68 years of uptime).
    g_tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(g_tick) + 1u);
    retrySessionChanges(g_widget, g_tick);
    // Counted all the same, so the drive passes keep their five-second beat.
    if (sessionAway()) return;
    refreshSensors(g_tick % 5 == 0);
    updateTrayAndWidget();
}

void paintWidget(plat::WindowHandle window) {
    plat::paintWindow(window, [window](plat::DcHandle dc) {
        plat::Rect client;
        plat::getClientRect(window, client);
        paintWidgetFace(dc, client, g_font.get());
    });
}

namespace {

// The system's move loop runs inside the send, as if the press were on a
// title bar; the position is stored once it has returned, moved or not.
void dragAndStorePosition(plat::WindowHandle window) {
    plat::sendMessage(window, win::kWmNcLButtonDown, win::kHtCaption, 0);
    plat::Rect rect;
    if (!plat::getWindowRect(window, rect)) return;
    saveSetting(kSettingX, static_cast<std::uint32_t>(rect.left));
    saveSetting(kSettingY, static_cast<std::uint32_t>(rect.top));
}

// A change of the displays, the work area, the disks or the session.
void followMachineChange(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam) {
    if (message == win::kWmDisplayChange || (message == win::kWmSettingChange && wParam == win::kSpiSetWorkArea))
        keepWidgetReachable(window);
    else if (message == win::kWmDeviceChange)
        onDeviceChange(wParam);
    else if (message == win::kWmWtsSessionChange)
        onSessionChange(wParam);
}

void onDestroy() {
    stopHearingSessionChanges();
    stopHearingDiskChanges();
    removeTrayEntry();
    g_widget = nullptr;
    plat::postQuitMessage(0);
}

}  // namespace

std::intptr_t WidgetProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    // A registered number, so it cannot be a case of the switch.
    if (isTaskbarCreated(message)) {
        onTaskbarCreated();
        return 0;
    }
    switch (message) {
    case win::kWmTimer: onTimerTick(); return 0;
    case win::kWmPaint: paintWidget(window); return 0;
    case win::kWmCommand: runMenuCommand(wParam); return 0;
    case win::kTrayCallbackMessage: onTrayCallback(lParam); return 0;
    case win::kWmClose:
        // Closing only hides: the widget owns the tray entry and the timer.
        setWidgetShown(false);
        return 0;
    case win::kWmLButtonDown: dragAndStorePosition(window); return 0;
    case win::kWmLButtonDblClk: openDialog(ReportMode::Temperature, kTempReportTitle); return 0;
    case win::kWmRButtonUp: showMenu(window); return 0;
    case win::kWmDestroy: onDestroy(); return 0;
    // Acted on, then left to the default handling, which for instance grants
    // a device's removal.
    case win::kWmDisplayChange:
    case win::kWmSettingChange:
    case win::kWmDeviceChange:
    case win::kWmWtsSessionChange:
        followMachineChange(window, message, wParam);
        return plat::defWindowProc(window, message, wParam, lParam);
    default: return plat::defWindowProc(window, message, wParam, lParam);
    }
}
