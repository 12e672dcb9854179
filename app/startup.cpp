#include "app/startup.h"

#include "app/drive_watch.h"
#include "app/session_watch.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/widget_place.h"
#include "app/widget_window.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/tray_entry.h"
#include "app/tray_refresh.h"
#include "presentation/widget_lines.h"
#include "app/report_window.h"
#include "sensors/drive_discovery.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/wmi_access.h"

#include <cstdint>

namespace {

constexpr int kAppIconId = 1;

void createFontAndClasses(plat::ModuleHandle module) {
    g_font = plat::createFont(plat::FontSpec{L"Yu Gothic UI", 15, 600, win::kDefaultCharset});

    const plat::IconHandle appIcon = plat::loadAppIcon(module, kAppIconId);
    plat::registerWindowClass(plat::WindowClass{kWidgetClass, win::kCsDblClks, WidgetProc, module, appIcon, 0});
    registerReportClass(module, appIcon);
}

plat::WindowHandle createWidget(plat::ModuleHandle module, plat::Point at) {
    plat::WindowSpec spec;
    spec.exStyle = win::kWsExToolWindow | (g_topmost ? win::kWsExTopmost : 0u);
    spec.className = kWidgetClass;
    spec.title = kWidgetTitle;
    spec.style = win::kWsPopup;
    spec.x = at.x;
    spec.y = at.y;
    spec.width = kWidgetWidth;
    spec.height = kWidgetStartHeight;
    spec.instance = module;
    const plat::WindowHandle widget = plat::createWindow(spec);
    if (!widget) return nullptr;
    // Rounded top corners: the region reaches far below the tallest widget.
    plat::setWindowRegion(widget, plat::createRoundRectRegion(0, 0, 177, 200, 14, 14), true);
    plat::setWindowVisible(widget, g_showWidget);
    return widget;
}

void shutDown(plat::NamedMutex& mutex) {
    shutdownNvml();
    releaseWmi();
    mutex.release();
}

}  // namespace

int runOndravel() {
    bool alreadyRunning = false;
    plat::NamedMutex mutex = plat::NamedMutex::create(kInstanceMutexName, alreadyRunning);
    if (alreadyRunning) return 0;

    connectWmi();
    loadNvml();
    discoverDrives();
    refreshSensors(true);

    g_topmost = loadSetting(kSettingTopMost, 1) != 0;
    g_showWidget = loadSetting(kSettingShowWidget, 1) != 0;
    const plat::Point position =
        widgetStartPosition(loadSetting(kSettingX, kNoPosition), loadSetting(kSettingY, kNoPosition));

    const plat::ModuleHandle module = plat::currentModule();
    createFontAndClasses(module);
    g_widget = createWidget(module, position);
    if (!g_widget) {
        // Without the widget there is no tray entry and no way to reach Exit.
        shutDown(mutex);
        return 0;
    }
    // Before the entry is added: a shell that comes up from here on is heard.
    watchForShellRestart(g_widget);
    watchDisplayChanges(g_widget);
    hearDiskChanges(g_widget);
    hearSessionChanges(g_widget);
    addTrayEntry(g_widget);
    updateTrayAndWidget();
    plat::setTimer(g_widget, kTimerId, kTickMs);

    plat::runMessageLoop();
    // A loop that ended on an error rather than on the quit message leaves the
    // widget alive: its destruction takes the tray entry away, which would
    // otherwise stay in the notification area after the process is gone.
    if (g_widget) plat::destroyWindow(g_widget);
    shutDown(mutex);
    return 0;
}
