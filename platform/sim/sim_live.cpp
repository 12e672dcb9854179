// The live objects of the machine, all kinds in one snapshot, and the count
// of the kinds that have no handle table of their own here.
#include <array>
#include <string>

#include "platform/sim/sim_state.h"

namespace {

// Sizes the array from Module's value plus one, so each kind whose value is at most Module's has a
// slot.
constexpr std::size_t kKinds = static_cast<std::size_t>(sim::detail::Kind::Module) + 1;
std::array<int, kKinds> g_live{};

int& counter(sim::detail::Kind kind) { return g_live[static_cast<std::size_t>(kind)]; }

const char* kindName(sim::detail::Kind kind) {
    using sim::detail::Kind;
    switch (kind) {
    case Kind::ComObject: return "COM object";
    case Kind::Bstr: return "BSTR";
    case Kind::GlobalBlock: return "global memory block";
    case Kind::RegistryKey: return "registry key";
    case Kind::Module: return "library reference";
    }
    // Reached only for a value outside the named kinds.
    return "object";
}

// Skips zero counts and puts ", " between entries: adding brushes 2 then fonts 1 to an empty
// string gives "brushes 2, fonts 1".
void add(std::string& text, const char* name, int count) {
    if (count == 0) return;
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(count);
}

}  // namespace

namespace sim {

namespace detail {
void made(Kind kind) { ++counter(kind); }
// Releasing a kind whose count is zero aborts, so counts kept here never drop below zero.
void released(Kind kind) {
    if (counter(kind) == 0) misuse(std::string("a ") + kindName(kind) + " released that was never made");
    --counter(kind);
}
int live(Kind kind) { return counter(kind); }
}  // namespace detail

// Takes each kind from its own source: GDI objects, icons, menus, devices and windows from their
// own tables, the other kinds from the counters in this file.
LiveObjects liveObjects() {
    using detail::Kind;
    LiveObjects live;
    live.gdi = liveGdiObjects();
    live.icons = liveIcons();
    live.menus = liveMenus();
    live.deviceHandles = openDeviceHandles();
    live.comObjects = detail::live(Kind::ComObject);
    live.bstrs = detail::live(Kind::Bstr);
    live.globalBlocks = detail::live(Kind::GlobalBlock);
    live.registryKeys = detail::live(Kind::RegistryKey);
    live.modules = detail::live(Kind::Module);
    live.windows = liveWindows();
    return live;
}

// A field-by-field difference, negative where o held more: 3 brushes now against 1 in o gives 2.
LiveObjects LiveObjects::operator-(const LiveObjects& o) const {
    LiveObjects d;
    d.gdi = {gdi.brushes - o.gdi.brushes, gdi.fonts - o.gdi.fonts, gdi.bitmaps - o.gdi.bitmaps,
             gdi.regions - o.gdi.regions, gdi.dcs - o.gdi.dcs};
    d.icons = icons - o.icons;
    d.menus = menus - o.menus;
    d.deviceHandles = deviceHandles - o.deviceHandles;
    d.comObjects = comObjects - o.comObjects;
    d.bstrs = bstrs - o.bstrs;
    d.globalBlocks = globalBlocks - o.globalBlocks;
    d.registryKeys = registryKeys - o.registryKeys;
    d.modules = modules - o.modules;
    d.windows = windows - o.windows;
    return d;
}

// Zero kinds are left out, so a snapshot with only icons 1 reads "icons 1" and an empty one reads
// "none".
std::string LiveObjects::text() const {
    std::string gdiKinds;
    add(gdiKinds, "brushes", gdi.brushes);
    add(gdiKinds, "fonts", gdi.fonts);
    add(gdiKinds, "bitmaps", gdi.bitmaps);
    add(gdiKinds, "regions", gdi.regions);
    add(gdiKinds, "DCs", gdi.dcs);
    // The GDI part shows gdi.total() and then the nonzero GDI kinds in parentheses, and is left
    // out when every GDI kind is zero.
    std::string out = gdiKinds.empty() ? "" : "GDI " + std::to_string(gdi.total()) + " (" + gdiKinds + ")";
    add(out, "icons", icons);
    add(out, "menus", menus);
    add(out, "device handles", deviceHandles);
    add(out, "COM objects", comObjects);
    add(out, "BSTRs", bstrs);
    add(out, "global memory blocks", globalBlocks);
    add(out, "registry keys", registryKeys);
    add(out, "library references", modules);
    add(out, "windows", windows);
    return out.empty() ? "none" : out;
}

}  // namespace sim
