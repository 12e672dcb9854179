// Registered window messages, the windows' message filters, and the shell
// going down and coming back.
#include <map>
#include <set>
#include <utility>

#include "platform/sim/sim_state.h"
#include "platform/window.h"

namespace {

// Registered numbers lie in 0xC000..0xFFFF, away from every fixed message.
constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;

std::map<std::wstring, std::uint32_t> g_registered;  // by folded name
std::uint32_t g_nextRegistered = kFirstRegisteredMessage;
bool g_registerFails = false;
// Window handles are never reused, so a destroyed window's entries cannot
// reach a newer one.
std::set<std::pair<plat::WindowHandle, std::uint32_t>> g_allowed;

// The name's number, given on its first registration.
std::uint32_t numberFor(const std::wstring& name) {
    const auto [it, added] = g_registered.emplace(sim::detail::folded(name), g_nextRegistered);
    if (added) ++g_nextRegistered;
    return it->second;
}

}  // namespace

namespace sim::detail {
void resetShell() {
    g_registered.clear();
    g_nextRegistered = kFirstRegisteredMessage;
    g_registerFails = false;
    g_allowed.clear();
}
}  // namespace sim::detail

namespace plat {

std::uint32_t registerWindowMessage(const std::wstring& name) {
    if (g_registerFails || name.empty() || sim::detail::failsNow("RegisterWindowMessageW", name)) return 0;
    return numberFor(name);
}

bool allowMessageFromLowerIntegrity(WindowHandle window, std::uint32_t message) {
    const sim::Window* target = sim::window(window);
    if (target == nullptr || target->destroyed || sim::detail::failsNow("ChangeWindowMessageFilterEx")) return false;
    g_allowed.insert({window, message});
    return true;
}

}  // namespace plat

namespace sim {

std::uint32_t registeredMessage(const std::wstring& name) {
    const auto it = g_registered.find(detail::folded(name));
    return it == g_registered.end() ? 0 : it->second;
}

void setRegisterMessageFails(bool fails) { g_registerFails = fails; }

bool messageAllowed(plat::WindowHandle window, std::uint32_t message) {
    return g_allowed.count({window, message}) != 0;
}

void dropTrayEntries() { detail::dropTrayEntries(); }

void restartShell() {
    detail::dropTrayEntries();
    // The shell's registration never fails: the program's may have.
    const std::uint32_t taskbarCreated = numberFor(L"TaskbarCreated");
    for (plat::WindowHandle window : detail::topLevelWindows())
        if (messageAllowed(window, taskbarCreated)) detail::postMessage(window, taskbarCreated, 0, 0);
}

}  // namespace sim
