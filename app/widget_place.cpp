/*
 * Decides where the widget may stand by testing its one-line top band against each monitor's work
 * area, and falls back to a fixed place near the primary screen's top-right when the stored or
 * current place fails that test. Start-up checks the stored coordinates once; display and
 * work-area changes recheck the live window rectangle.
 */
#include "app/widget_place.h"

#include <algorithm>

#include "app/settings.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/widget_lines.h"

namespace {

// How far two spans overlap; 64-bit, so a stored place near the end of the
// coordinate range does not wrap round.
std::int64_t overlap(std::int64_t from, std::int64_t to, std::int32_t areaFrom, std::int32_t areaTo) {
    // Negative when the spans miss each other; e.g. a widget from x 1900 to 2076 against an area
    // from 0 to 1920 overlaps by 1920 - 1900 = 20, below kGrabWidth.
    return std::min<std::int64_t>(to, areaTo) - std::max<std::int64_t>(from, areaFrom);
}

// No monitor at all is no answer either: every place would look out of reach.
bool readWorkAreas(std::vector<plat::Rect>& areas) { return plat::monitorWorkAreas(areas) && !areas.empty(); }

}  // namespace

bool widgetReachableAt(plat::Point at, const std::vector<plat::Rect>& workAreas) {
    const std::int64_t right = std::int64_t{at.x} + kWidgetWidth;
    const std::int64_t bottom = std::int64_t{at.y} + widgetHeightFor(1);
    return std::any_of(workAreas.begin(), workAreas.end(), [&](const plat::Rect& area) {
        return overlap(at.x, right, area.left, area.right) >= kGrabWidth &&
               overlap(at.y, bottom, area.top, area.bottom) >= kGrabHeight;
    });
}

plat::Point fallbackPosition() { return plat::Point{plat::primaryScreenWidth() - 200, 40}; }

plat::Point widgetStartPosition(std::uint32_t storedX, std::uint32_t storedY) {
    if (storedX == kNoPosition) return fallbackPosition();
    const plat::Point stored{static_cast<std::int32_t>(storedX), static_cast<std::int32_t>(storedY)};
    std::vector<plat::Rect> areas;
    // Unreadable monitors keep the stored place rather than move the widget.
    if (!readWorkAreas(areas) || widgetReachableAt(stored, areas)) return stored;
    return fallbackPosition();
}

void watchDisplayChanges(plat::WindowHandle widget) {
    plat::allowMessageFromLowerIntegrity(widget, win::kWmSettingChange);
    plat::allowMessageFromLowerIntegrity(widget, win::kWmDisplayChange);
}

void keepWidgetReachable(plat::WindowHandle widget) {
    plat::Rect rect;
    std::vector<plat::Rect> areas;
    if (!plat::getWindowRect(widget, rect) || !readWorkAreas(areas)) return;
    if (widgetReachableAt(plat::Point{rect.left, rect.top}, areas)) return;
    const plat::Point fallback = fallbackPosition();
    // When even the fallback is out of reach, the widget stays where it is.
    if (widgetReachableAt(fallback, areas)) plat::moveWindow(widget, fallback.x, fallback.y);
}
