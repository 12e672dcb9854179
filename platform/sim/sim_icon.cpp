// Icons made from bitmaps, and the shared application icon.
#include <map>
#include <memory>
#include <utility>
#include <string>

#include "platform/sim/sim_state.h"
#include "platform/window.h"

namespace {

// One icon's recorded size, pixels and texts, plus whether the system owns it.
struct IconEntry {
    sim::IconRecord record;
    bool shared = false;  // LoadIcon: owned by the system, never destroyed
};

// Erasing on DestroyIcon makes any later use of the handle misuse.
std::map<plat::IconHandle, std::unique_ptr<IconEntry>> g_icons;  // not yet destroyed
std::map<int, plat::IconHandle> g_appIcons;                      // by resource id
// Counts only icons made by createIcon; shared icons from loadAppIcon never enter this count.
int g_liveIcons = 0;

constexpr std::int32_t kAppIconSize = 32;

}  // namespace

namespace plat {

void destroyIcon(IconHandle icon) {
    auto it = g_icons.find(icon);
    if (it == g_icons.end()) sim::detail::misuse("DestroyIcon on an icon already destroyed or never made");
    if (it->second->shared) sim::detail::misuse("DestroyIcon on a shared icon");
    g_icons.erase(it);
    --g_liveIcons;
}

UniqueIcon createIcon(BitmapHandle mask, BitmapHandle color) {
    if (mask == nullptr) return UniqueIcon();  // CreateIconIndirect needs a mask
    if (sim::detail::failsNow("CreateIconIndirect")) return UniqueIcon();
    // The mask fixes the mask size and kind; without a colour bitmap it also fixes the icon size.
    const sim::detail::BitmapContents maskBits = sim::detail::bitmapContents(mask, "CreateIconIndirect (mask)");
    auto entry = std::make_unique<IconEntry>();
    sim::IconRecord& r = entry->record;
    r.maskWidth = maskBits.width;
    r.maskHeight = maskBits.height;
    r.maskIsMonochrome = maskBits.monochrome;
    if (color != nullptr) {
        sim::detail::BitmapContents colorBits = sim::detail::bitmapContents(color, "CreateIconIndirect (colour)");
        r.width = colorBits.width;
        r.height = colorBits.height;
        r.pixels = std::move(colorBits.pixels);
        r.texts = std::move(colorBits.texts);
        r.colorIsTopDownDib32 = colorBits.topDownDib32;
    } else {
        // A monochrome icon: the mask holds the AND and the XOR halves.
        r.width = maskBits.width;
        // A 32 by 64 mask gives a 32 by 32 icon.
        r.height = maskBits.height / 2;
    }
    const auto handle = sim::detail::newHandle<IconHandle>();
    g_icons.emplace(handle, std::move(entry));
    ++g_liveIcons;
    return UniqueIcon(handle);
}

IconHandle loadAppIcon(ModuleHandle, int resourceId) {
    if (sim::detail::failsNow("LoadIconW")) return nullptr;
    // Keyed on the resource id, so the first call makes a 32 by 32 shared icon and every later
    // call with that id returns the same handle.
    auto [it, added] = g_appIcons.try_emplace(resourceId, nullptr);
    if (added) {
        auto entry = std::make_unique<IconEntry>();
        entry->shared = true;
        entry->record.width = kAppIconSize;
        entry->record.height = kAppIconSize;
        it->second = sim::detail::newHandle<IconHandle>();
        g_icons.emplace(it->second, std::move(entry));
    }
    return it->second;
}

}  // namespace plat

namespace sim {

// Null for a destroyed or unknown handle; shared app icons are found too.
const IconRecord* icon(plat::IconHandle handle) {
    auto it = g_icons.find(handle);
    return it == g_icons.end() ? nullptr : &it->second->record;
}

int liveIcons() { return g_liveIcons; }

}  // namespace sim
