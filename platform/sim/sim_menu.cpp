// Pop-up menus: items are recorded, tracking records the menu as shown and
// posts the command a test chose.
#include <memory>
#include <utility>

#include "platform/sim/sim_state.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

struct MenuRecord {
    std::vector<sim::MenuItem> items;
};

std::map<plat::MenuHandle, std::unique_ptr<MenuRecord>> g_menus;  // undestroyed menus
std::vector<sim::TrackedMenu> g_tracked;
std::uintptr_t g_choice = 0;

MenuRecord& liveMenu(plat::MenuHandle menu, const char* use) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
        sim::detail::misuse(std::string(use) + " on a destroyed or unknown menu");
    return *it->second;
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

void UniqueMenu::reset(MenuHandle menu) {
    const MenuHandle old = std::exchange(menu_, menu);
    if (old == nullptr || old == menu) return;
    liveMenu(old, "DestroyMenu");
    g_menus.erase(old);
}

UniqueMenu createPopupMenu() {
    const auto handle = sim::detail::newHandle<MenuHandle>();
    g_menus.emplace(handle, std::make_unique<MenuRecord>());
    return UniqueMenu(handle);
}

bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t id, const std::wstring& text) {
    if (menu == nullptr) return false;
    MenuRecord& record = liveMenu(menu, "AppendMenu");
    const bool separator = (flags & win::kMfSeparator) != 0;
    record.items.push_back({flags, id, separator ? std::wstring() : text});
    return true;
}

void trackPopupMenu(MenuHandle menu, std::uint32_t flags, Point at, WindowHandle owner) {
    if (menu == nullptr) return;
    const MenuRecord& record = liveMenu(menu, "TrackPopupMenu");
    g_tracked.push_back({record.items, flags, at, owner, sim::detail::isForeground(owner)});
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
