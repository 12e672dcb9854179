#include "app/tray_refresh.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "presentation/tray_content.h"
#include "presentation/tray_icon.h"
#include "presentation/widget_lines.h"

namespace {

// The shell's tip holds 127 characters and the terminating zero.
constexpr std::size_t kTipChars = sizeof(plat::TrayEntry::tip) / sizeof(wchar_t);

void copyTip(wchar_t (&tip)[kTipChars], const std::wstring& text) {
    std::fill(std::begin(tip), std::end(tip), L'\0');
    const std::size_t count = std::min(text.size(), kTipChars - 1);
    std::copy_n(text.data(), count, tip);
}

void fitAndRepaintWidget(std::size_t lineCount) {
    const int wantedHeight = widgetHeightFor(lineCount);
    // An unreadable rectangle stays empty and so gets the wanted size.
    plat::Rect current;
    plat::getWindowRect(g_widget, current);
    if (current.height() != wantedHeight) plat::resizeWindow(g_widget, kWidgetWidth, wantedHeight);
    plat::invalidateWindow(g_widget, true);
}

}  // namespace

void updateTrayAndWidget() {
    const std::vector<Line> lines = widgetLines();

    plat::UniqueIcon oldIcon = std::exchange(g_trayIcon, makeTempIcon(trayTemperature()));
    g_nid.icon = g_trayIcon.get();
    copyTip(g_nid.tip, trayTooltip(lines));
    // Modified, or added again when the shell has lost it.
    publishTrayEntry();
    // Only now that the shell holds the new picture may the old one go.
    oldIcon.reset();

    if (g_widget != nullptr) fitAndRepaintWidget(lines.size());
}
