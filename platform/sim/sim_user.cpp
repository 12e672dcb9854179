// The user the process token names: one that tests can switch, so that two
// users of one machine can be played in turn.
#include "platform/sim/sim_state.h"
#include "platform/user.h"

namespace {
std::optional<std::wstring> g_userSid = std::wstring(sim::kFirstUserSid);
}  // namespace

namespace sim::detail {
void resetUser() { g_userSid = std::wstring(kFirstUserSid); }
}  // namespace sim::detail

namespace plat {
std::wstring currentUserSid() {
    if (sim::detail::failsNow("GetTokenInformation")) return {};
    return g_userSid.value_or(std::wstring());
}
}  // namespace plat

namespace sim {
void setCurrentUserSid(std::optional<std::wstring> sid) { g_userSid = std::move(sid); }
}  // namespace sim
