/*
 * Each tick, turns the widget's current lines into a new tray picture and tooltip, then, while the
 * widget exists, fits its height to the line count and repaints it.
 */
#include "app/tray_refresh.h"

#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "platform/window.h"
#include "presentation/tray_content.h"
#include "presentation/tray_icon.h"
#include "presentation/widget_lines.h"

namespace {

void fitAndRepaintWidget(std::size_t lineCount) {
    const int wantedHeight = widgetHeightFor(lineCount);
    // An unreadable rectangle stays empty and so gets the wanted size.
    plat::Rect current;
    plat::getWindowRect(g_widget, current);
    // Resized only when the height differs, so an unchanged line count costs no resize each tick.
    if (current.height() != wantedHeight) plat::resizeWindow(g_widget, kWidgetWidth, wantedHeight);
    plat::invalidateWindow(g_widget, true);
}

}  // namespace

void updateTrayAndWidget() {
    const std::vector<Line> lines = widgetLines();
    updateTrayEntry(makeTempIcon(trayTemperature()), trayTooltip(lines));
    if (g_widget != nullptr) fitAndRepaintWidget(lines.size());
}
