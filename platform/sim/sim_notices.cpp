// The notices a window registers for: disks that come and go, and the
// session's locks and connections. The registrations are live objects: one
// left behind when its window is destroyed is a leak the tests can see.
#include <map>
#include <set>

#include "platform/device_notices.h"
#include "platform/session.h"
#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

// Like every handle of the machine, registrations outlive a reset, so that a
// test comparing counts before and after sees one left behind.
std::map<plat::DeviceNoticeHandle, plat::WindowHandle> g_diskNotices;
std::set<plat::WindowHandle> g_sessionNotices;
bool g_diskNoticesFail = false;
bool g_sessionNoticesFail = false;

constexpr std::intptr_t kThisSession = 1;

bool isLiveWindow(plat::WindowHandle window) {
    const sim::Window* w = sim::window(window);
    return w != nullptr && !w->destroyed;
}

}  // namespace

namespace sim::detail {
void resetNotices() {
    g_diskNoticesFail = false;
    g_sessionNoticesFail = false;
}
}  // namespace sim::detail

namespace plat {

DeviceNotices startDiskNotices(WindowHandle window) {
    if (!isLiveWindow(window) || g_diskNoticesFail || sim::detail::failsNow("RegisterDeviceNotificationW")) return {};
    const auto registration = sim::detail::newHandle<DeviceNoticeHandle>();
    g_diskNotices[registration] = window;
    return DeviceNotices(registration);
}

void stopDeviceNotices(DeviceNoticeHandle registration) {
    if (g_diskNotices.erase(registration) == 0) sim::detail::misuse("UnregisterDeviceNotification of no registration");
}

SessionNotices startSessionNotices(WindowHandle window) {
    if (!isLiveWindow(window) || g_sessionNoticesFail || sim::detail::failsNow("WTSRegisterSessionNotification"))
        return {};
    g_sessionNotices.insert(window);
    return SessionNotices(window);
}

void stopSessionNotices(WindowHandle window) {
    if (g_sessionNotices.erase(window) == 0)
        sim::detail::misuse("WTSUnRegisterSessionNotification of a window not registered");
}

}  // namespace plat

namespace sim {

void broadcastDeviceChange(std::uintptr_t event) {
    for (plat::WindowHandle window : detail::topLevelWindows())
        detail::postMessage(window, win::kWmDeviceChange, event, 0);
}

void announceDiskChange(std::uintptr_t event) {
    for (const auto& [registration, window] : g_diskNotices)
        if (isLiveWindow(window)) detail::postMessage(window, win::kWmDeviceChange, event, 0);
}

void setDiskNoticesFail(bool fails) { g_diskNoticesFail = fails; }

int liveDiskNotices() { return static_cast<int>(g_diskNotices.size()); }

void changeSession(std::uintptr_t event) {
    for (plat::WindowHandle window : g_sessionNotices)
        if (isLiveWindow(window)) detail::postMessage(window, win::kWmWtsSessionChange, event, kThisSession);
}

void setSessionNoticesFail(bool fails) { g_sessionNoticesFail = fails; }

bool hearsSessionChanges(plat::WindowHandle window) { return g_sessionNotices.count(window) != 0; }

int liveSessionNotices() { return static_cast<int>(g_sessionNotices.size()); }

}  // namespace sim
