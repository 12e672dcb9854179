// Screen metrics, monitors with their work areas, and the cursor.
#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

// Kept apart from the monitors, so setMonitors does not change what primaryScreenWidth reports.
constexpr std::int32_t kDefaultScreenWidth = 1920;
constexpr plat::Rect kDefaultMonitor{0, 0, 1920, 1080};

struct Monitor {
    plat::Rect rect;
    plat::Rect workArea;
};

std::int32_t g_screenWidth = kDefaultScreenWidth;
// Each monitor's work area starts as its whole rectangle.
std::vector<Monitor> g_monitors{{kDefaultMonitor, kDefaultMonitor}};
plat::Point g_cursor;

}  // namespace

namespace sim::detail {
void resetScreen() {
    g_screenWidth = kDefaultScreenWidth;
    g_monitors = {{kDefaultMonitor, kDefaultMonitor}};
    g_cursor = {};
}
}  // namespace sim::detail

namespace plat {

// Zero when the metric call fails.
std::int32_t primaryScreenWidth() { return sim::detail::failsNow("GetSystemMetrics") ? 0 : g_screenWidth; }

bool monitorWorkAreas(std::vector<Rect>& out) {
    out.clear();
    if (sim::detail::failsNow("EnumDisplayMonitors")) return false;
    // Built aside so that out is filled only when every GetMonitorInfoW call succeeds; a single
    // failure leaves it empty.
    std::vector<Rect> areas;
    for (const Monitor& m : g_monitors) {
        if (sim::detail::failsNow("GetMonitorInfoW")) return false;
        areas.push_back(m.workArea);
    }
    out = std::move(areas);
    return true;
}

bool getCursorPos(Point& out) {
    if (sim::detail::failsNow("GetCursorPos")) return false;
    out = g_cursor;
    return true;
}

}  // namespace plat

namespace sim {

void setScreenWidth(std::int32_t width) { g_screenWidth = width; }

void setMonitors(std::vector<plat::Rect> monitors) {
    g_monitors.clear();
    // Each new monitor's work area is reset to its whole rectangle, so any earlier setWorkArea is
    // lost.
    for (const plat::Rect& m : monitors) g_monitors.push_back({m, m});
}

void setWorkArea(std::size_t monitor, plat::Rect area) {
    if (monitor >= g_monitors.size()) detail::misuse("setWorkArea: no such monitor");
    g_monitors[monitor].workArea = area;
}

void announceDisplayChange() {
    // wParam: bits per pixel; lParam: the primary monitor's width and height.
    const plat::Rect primary = g_monitors.empty() ? plat::Rect{} : g_monitors.front().rect;
    // Height goes in the high 16 bits and width in the low: 1920 by 1080 gives 1080 × 65536 + 1920
    // = 70780800. With no monitors the value is zero.
    const auto size = static_cast<std::intptr_t>((static_cast<std::uint32_t>(primary.height()) << 16) |
                                                 (static_cast<std::uint32_t>(primary.width()) & 0xFFFFu));
    for (plat::WindowHandle window : detail::topLevelWindows())
        detail::postMessage(window, win::kWmDisplayChange, 32, size);
}

void announceWorkAreaChange() {
    // Unlike the display change, this is posted only to the windows that messageAllowed lets
    // through.
    for (plat::WindowHandle window : detail::topLevelWindows())
        if (messageAllowed(window, win::kWmSettingChange))
            detail::postMessage(window, win::kWmSettingChange, win::kSpiSetWorkArea, 0);
}

// Only stored; getCursorPos hands it back.
void setCursorPos(plat::Point point) { g_cursor = point; }

}  // namespace sim
