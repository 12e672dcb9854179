/*
 * Keeps the widget's session-notice registration and a flag that is set while the session is
 * locked or disconnected. Ticks retry a failed registration, and the first return after an away
 * spell refreshes everything once.
 */
#include "app/session_watch.h"

#include "app/tray_refresh.h"
#include "platform/session.h"
#include "platform/win_constants.h"
#include "sensors/refresh_cycle.h"

namespace {

// Ticks between attempts: only a tick number divisible by this tries again.
constexpr std::int32_t kRetryTicks = 60;

plat::SessionNotices g_sessionNotices;
bool g_sessionAway = false;

}  // namespace

void hearSessionChanges(plat::WindowHandle widget) { g_sessionNotices = plat::startSessionNotices(widget); }

void retrySessionChanges(plat::WindowHandle widget, std::int32_t tick) {
    if (!g_sessionNotices && widget != nullptr && tick % kRetryTicks == 0) hearSessionChanges(widget);
}

void stopHearingSessionChanges() { g_sessionNotices.reset(); }

void onSessionChange(std::uintptr_t event) {
    switch (event) {
    case win::kWtsSessionLock:
    case win::kWtsConsoleDisconnect:
    case win::kWtsRemoteDisconnect: g_sessionAway = true; break;
    case win::kWtsSessionUnlock:
    case win::kWtsConsoleConnect:
    case win::kWtsRemoteConnect:
        // A second return event while not away refreshes nothing.
        if (!g_sessionAway) break;
        g_sessionAway = false;
        refreshSensors(true);
        updateTrayAndWidget();
        break;
    default: break;
    }
}

bool sessionAway() { return g_sessionAway; }

void resetSessionWatch() {
    stopHearingSessionChanges();
    g_sessionAway = false;
}
