// The notification area: entries keyed by (window, id), changed only in the
// fields the call's flags name, as Shell_NotifyIconW does.
#include <algorithm>
#include <cwchar>
#include <set>

#include "platform/sim/sim_state.h"
#include "platform/tray.h"

namespace {

// Live entries in the order they were added; a (window, id) pair is held at most once, because
// NIM_ADD refuses a pair that is already here.
std::vector<plat::TrayEntry> g_entries;
// What tests read: the log of every call, whether any entry exists, the entry count, and the entry
// last added, modified or given a version.
sim::TrayState g_state;
bool g_fails = false;
// Messages a test has set to be refused; like g_fails, they are checked before fault injection, so
// a refused call is never counted.
std::set<std::uint32_t> g_rejected;

// The flags are always taken; the callback message, icon and tip change only when the new flags
// name them, and window, id and version are left alone.
void applyFields(plat::TrayEntry& to, const plat::TrayEntry& from) {
    to.flags = from.flags;
    if ((from.flags & win::kNifMessage) != 0) to.callbackMessage = from.callbackMessage;
    if ((from.flags & win::kNifIcon) != 0) to.icon = from.icon;
    if ((from.flags & win::kNifTip) != 0) {
        std::wmemcpy(to.tip, from.tip, std::size(to.tip));
        to.tip[std::size(to.tip) - 1] = L'\0';  // the shell cuts an unterminated tip
    }
}

// Lets fault injection tell Shell_NotifyIconW calls apart by message; every unknown message shares
// one name.
const wchar_t* messageName(std::uint32_t message) {
    switch (message) {
    case win::kNimAdd: return L"NIM_ADD";
    case win::kNimModify: return L"NIM_MODIFY";
    case win::kNimDelete: return L"NIM_DELETE";
    case win::kNimSetVersion: return L"NIM_SETVERSION";
    default: return L"";
    }
}

// Fails when adding a pair that exists, or modifying, deleting or versioning a missing one, and on
// any unknown message.
bool apply(std::uint32_t message, const plat::TrayEntry& entry) {
    if (sim::detail::failsNow("Shell_NotifyIconW", messageName(message))) return false;
    auto it = std::find_if(g_entries.begin(), g_entries.end(),
                           [&](const plat::TrayEntry& e) { return e.window == entry.window && e.id == entry.id; });
    const bool exists = it != g_entries.end();
    switch (message) {
    case win::kNimAdd: {
        if (exists) return false;
        plat::TrayEntry added;
        added.window = entry.window;
        added.id = entry.id;
        applyFields(added, entry);
        g_entries.push_back(added);
        g_state.entry = added;
        return true;
    }
    case win::kNimModify:
        if (!exists) return false;
        applyFields(*it, entry);
        g_state.entry = *it;
        return true;
    case win::kNimDelete:
        if (!exists) return false;
        g_entries.erase(it);
        // Deleting the last entry leaves g_state.entry at the deleted one; otherwise it shows the
        // newest remaining entry.
        if (!g_entries.empty()) g_state.entry = g_entries.back();
        return true;
    case win::kNimSetVersion:
        if (!exists) return false;
        it->version = entry.version;
        g_state.entry = *it;
        return true;
    default: return false;
    }
}

}  // namespace

namespace sim::detail {
void resetTray() {
    g_entries.clear();
    g_state = TrayState();
    g_fails = false;
    g_rejected.clear();
}

// Unlike resetTray, keeps the call log, the fail settings and g_state.entry.
void dropTrayEntries() {
    g_entries.clear();
    g_state.exists = false;
    g_state.entries = 0;
}
}  // namespace sim::detail

namespace plat {

bool shellNotifyIcon(std::uint32_t message, const TrayEntry& entry) {
    // Logged before any failure check, with whether the icon handle was live and how many icons
    // were live, so refused and failed calls appear in the log too.
    g_state.calls.push_back({message, entry, sim::icon(entry.icon) != nullptr, sim::liveIcons()});
    if (g_fails || g_rejected.count(message) != 0) return false;
    const bool ok = apply(message, entry);
    // Refreshed after every call that reaches apply, failed or not.
    g_state.exists = !g_entries.empty();
    g_state.entries = static_cast<int>(g_entries.size());
    return ok;
}

}  // namespace plat

namespace sim {

const TrayState& tray() { return g_state; }
int trayEntryCount() { return static_cast<int>(g_entries.size()); }
void clearTrayLog() { g_state.calls.clear(); }
void setTrayFails(bool fails) { g_fails = fails; }
void setTrayRejects(std::uint32_t message, bool rejects) {
    if (rejects)
        g_rejected.insert(message);
    else
        g_rejected.erase(message);
}

}  // namespace sim
