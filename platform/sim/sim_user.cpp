// The user the process token names and the user signed in at the desktop:
// ones that tests can switch, so that two users of one machine, or a program
// started with another user's password, can be played.
#include "platform/sim/sim_state.h"
#include "platform/user.h"

namespace {
std::optional<std::wstring> g_userSid = std::wstring(sim::kFirstUserSid);
std::optional<std::wstring> g_desktopUserSid = std::wstring(sim::kFirstUserSid);
}  // namespace

namespace sim::detail {
void resetUser() {
    g_userSid = std::wstring(kFirstUserSid);
    g_desktopUserSid = std::wstring(kFirstUserSid);
}
}  // namespace sim::detail

namespace plat {
std::wstring currentUserSid() {
    if (sim::detail::failsNow("GetTokenInformation")) return {};
    return g_userSid.value_or(std::wstring());
}

std::wstring desktopUserSid() {
    // The shell's process and its token, opened in one go here.
    if (!g_desktopUserSid || sim::detail::failsNow("OpenProcessToken", L"shell")) return {};
    return *g_desktopUserSid;
}
}  // namespace plat

namespace sim {
void setCurrentUserSid(std::optional<std::wstring> sid) { g_userSid = std::move(sid); }
void setDesktopUserSid(std::optional<std::wstring> sid) { g_desktopUserSid = std::move(sid); }
}  // namespace sim
