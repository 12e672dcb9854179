#include "app/tray_menu.h"

#include <string>

#include "app/settings.h"
#include "app/shell_state.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/report_window.h"

namespace {

void appendItem(plat::MenuHandle menu, std::uintptr_t id, const wchar_t* text, bool checked = false) {
    plat::appendMenu(menu, win::kMfString | (checked ? win::kMfChecked : 0u), id, text);
}

void appendSeparator(plat::MenuHandle menu) { plat::appendMenu(menu, win::kMfSeparator, 0, std::wstring()); }

void toggleTopmost() {
    g_topmost = !g_topmost;
    saveSetting(kSettingTopMost, g_topmost ? 1 : 0);
    plat::setWindowPos(g_widget, g_topmost ? win::kHwndTopmost : win::kHwndNoTopmost, 0, 0, 0, 0,
                       win::kSwpNoMove | win::kSwpNoSize);
}

}  // namespace

void showMenu(plat::WindowHandle owner) {
    const plat::UniqueMenu menu = plat::createPopupMenu();
    if (!menu.get())
        return;
    appendItem(menu.get(), kCommandTempReport, L"温度の詳細\u2026");
    appendItem(menu.get(), kCommandSpecReport, L"スペック詳細\u2026");
    appendSeparator(menu.get());
    appendItem(menu.get(), kCommandTopMost, L"常に最前面", g_topmost);
    appendItem(menu.get(), kCommandShowWidget, L"ウィジェット表示", g_showWidget);
    // Read afresh: the registration may have changed outside the program.
    appendItem(menu.get(), kCommandStartup, L"スタートアップに登録", startupEnabled());
    appendSeparator(menu.get());
    appendItem(menu.get(), kCommandExit, L"終了");

    plat::Point at;
    plat::getCursorPos(at);
    // Without the owner in front, the menu would not close when the user
    // clicks elsewhere.
    plat::setForegroundWindow(owner);
    plat::trackPopupMenu(menu.get(), win::kTpmRightButton, at, owner);
}

void setWidgetShown(bool shown) {
    g_showWidget = shown;
    saveSetting(kSettingShowWidget, shown ? 1 : 0);
    plat::showWindow(g_widget, shown ? win::kSwShow : win::kSwHide);
}

void runMenuCommand(std::uintptr_t wParam) {
    switch (wParam & 0xFFFF) {
    case kCommandTempReport:
        openDialog(kReportTemperature, kTempReportTitle);
        break;
    case kCommandSpecReport:
        openDialog(kReportHardware, kSpecReportTitle);
        break;
    case kCommandTopMost:
        toggleTopmost();
        break;
    case kCommandShowWidget:
        setWidgetShown(!g_showWidget);
        break;
    case kCommandStartup:
        toggleStartup();
        break;
    case kCommandExit:
        if (g_widget)
            plat::destroyWindow(g_widget);
        break;
    default:
        break;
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
        if (event == (g_trayVersion4 ? win::kWmContextMenu : win::kWmRButtonUp))
            showMenu(g_widget);
        break;
    case win::kWmLButtonDblClk:
        setWidgetShown(!g_showWidget);
        break;
    default:
        break;
    }
}
