// Pop-up menus: items are recorded, tracking records the menu as shown and
// posts the command a test chose.
#include <utility>

#include "platform/menu.h"
#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"

namespace {

using Items = std::vector<sim::MenuItem>;

std::map<plat::MenuHandle, Items> g_menus;  // undestroyed menus
std::vector<sim::TrackedMenu> g_tracked;
std::uintptr_t g_choice = 0;

Items& liveMenu(plat::MenuHandle menu, const char* use) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) sim::detail::misuse(std::string(use) + " on a destroyed or unknown menu");
    return it->second;
}

}  // namespace

namespace sim::detail {
void resetMenus() {
    // Menus still owned by the program stay alive and counted.
    g_tracked.clear();
    g_choice = 0;
}
}  // namespace sim::detail

namespace plat {

void destroyMenu(MenuHandle menu) {
    liveMenu(menu, "DestroyMenu");
    g_menus.erase(menu);
}

UniqueMenu createPopupMenu() {
    if (sim::detail::failsNow("CreatePopupMenu")) return UniqueMenu();
    const auto handle = sim::detail::newHandle<MenuHandle>();
    g_menus.emplace(handle, Items());
    return UniqueMenu(handle);
}

bool appendMenuItem(MenuHandle menu, std::uintptr_t id, const std::wstring& text, bool checked) {
    if (menu == nullptr) return false;
    if (sim::detail::failsNow("AppendMenuW", text)) return false;
    liveMenu(menu, "AppendMenu").push_back({id, text, checked, false});
    return true;
}

bool appendMenuSeparator(MenuHandle menu) {
    if (menu == nullptr) return false;
    if (sim::detail::failsNow("AppendMenuW", L"separator")) return false;
    liveMenu(menu, "AppendMenu").push_back({0, std::wstring(), false, true});
    return true;
}

void trackPopupMenu(MenuHandle menu, Point at, WindowHandle owner) {
    if (menu == nullptr) return;
    if (sim::detail::failsNow("TrackPopupMenu")) {
        g_choice = 0;  // no menu was shown, so nothing was chosen
        return;
    }
    g_tracked.push_back({liveMenu(menu, "TrackPopupMenu"), at, owner, sim::detail::isForeground(owner)});
    const std::uintptr_t choice = std::exchange(g_choice, 0);
    if (choice != 0 && sim::window(owner) != nullptr && !sim::window(owner)->destroyed)
        sim::detail::postMessage(owner, win::kWmCommand, choice, 0);
}

}  // namespace plat

namespace sim {

void setMenuChoice(std::uintptr_t id) { g_choice = id; }
const std::vector<TrackedMenu>& trackedMenus() { return g_tracked; }
int liveMenus() { return static_cast<int>(g_menus.size()); }

}  // namespace sim
