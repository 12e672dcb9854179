#include "app/tray_menu.h"

#include <string>

#include "app/report_window.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/startup_registration.h"
#include "app/tray_entry.h"
#include "platform/menu.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

void toggleTopmost() {
    g_topmost = !g_topmost;
    saveSetting(kSettingTopMost, g_topmost ? 1 : 0);
    plat::setWindowTopmost(g_widget, g_topmost);
}

}  // namespace

void showMenu(plat::WindowHandle owner) {
    const plat::UniqueMenu menu = plat::createPopupMenu();
    if (!menu.get()) return;
    plat::appendMenuItem(menu.get(), kCommandTempReport, L"温度の詳細\u2026");
    plat::appendMenuItem(menu.get(), kCommandSpecReport, L"スペック詳細\u2026");
    plat::appendMenuSeparator(menu.get());
    plat::appendMenuItem(menu.get(), kCommandTopMost, L"常に最前面", g_topmost);
    plat::appendMenuItem(menu.get(), kCommandShowWidget, L"ウィジェット表示", g_showWidget);
    // Read afresh: the registration may have changed outside the program.
    plat::appendMenuItem(menu.get(), kCommandStartup, L"スタートアップに登録", startupEnabled());
    plat::appendMenuSeparator(menu.get());
    plat::appendMenuItem(menu.get(), kCommandExit, L"終了");

    plat::Point at;
    plat::getCursorPos(at);
    // Without the owner in front, the menu would not close when the user
    // clicks elsewhere.
    plat::setForegroundWindow(owner);
    plat::trackPopupMenu(menu.get(), at, owner);
}

void setWidgetShown(bool shown) {
    g_showWidget = shown;
    saveSetting(kSettingShowWidget, shown ? 1 : 0);
    plat::setWindowVisible(g_widget, shown);
}

void runMenuCommand(std::uintptr_t wParam) {
    switch (wParam & 0xFFFF) {
    case kCommandTempReport: openDialog(ReportMode::Temperature, kTempReportTitle); break;
    case kCommandSpecReport: openDialog(ReportMode::Hardware, kSpecReportTitle); break;
    case kCommandTopMost: toggleTopmost(); break;
    case kCommandShowWidget: setWidgetShown(!g_showWidget); break;
    case kCommandStartup: toggleStartup(g_widget); break;
    case kCommandExit:
        if (g_widget) plat::destroyWindow(g_widget);
        break;
    default: break;
    }
}

void onTrayCallback(std::intptr_t lParam) {
    const std::uint32_t event = static_cast<std::uint32_t>(lParam) & 0xFFFF;
    switch (event) {
    case win::kWmRButtonUp:
    case win::kWmContextMenu:
        // One right-click reaches a version-4 entry as both events, and the
        // second would open the menu again while or just after the first is
        // shown. The menu key sends WM_CONTEXTMENU alone; an entry left at
        // the old version gets only the button release.
        if (event == trayRightClickEvent()) showMenu(g_widget);
        break;
    case win::kWmLButtonDblClk: setWidgetShown(!g_showWidget); break;
    default: break;
    }
}
