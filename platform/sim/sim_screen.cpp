// Screen metrics, monitors and the cursor.
#include "platform/sim/sim_state.h"
#include "platform/window.h"

namespace {

constexpr std::int32_t kDefaultScreenWidth = 1920;
constexpr plat::Rect kDefaultMonitor{0, 0, 1920, 1080};

std::int32_t g_screenWidth = kDefaultScreenWidth;
std::vector<plat::Rect> g_monitors{kDefaultMonitor};
plat::Point g_cursor;

}  // namespace

namespace sim::detail {
void resetScreen() {
    g_screenWidth = kDefaultScreenWidth;
    g_monitors = {kDefaultMonitor};
    g_cursor = {};
}
}  // namespace sim::detail

namespace plat {

std::int32_t primaryScreenWidth() { return sim::detail::failsNow("GetSystemMetrics") ? 0 : g_screenWidth; }

bool rectOnAnyMonitor(const Rect& rect) {
    for (const Rect& m : g_monitors)
        if (rect.left < m.right && rect.right > m.left && rect.top < m.bottom && rect.bottom > m.top) return true;
    return false;
}

bool getCursorPos(Point& out) {
    if (sim::detail::failsNow("GetCursorPos")) return false;
    out = g_cursor;
    return true;
}

}  // namespace plat

namespace sim {

void setScreenWidth(std::int32_t width) { g_screenWidth = width; }
void setMonitors(std::vector<plat::Rect> monitors) { g_monitors = std::move(monitors); }
void setCursorPos(plat::Point point) { g_cursor = point; }

}  // namespace sim
