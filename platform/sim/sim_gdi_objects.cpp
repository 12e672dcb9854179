// GDI objects: creation, DeleteObject and the live counts. Deleted handles
// are never reused, so using one again is caught instead of reaching a newer
// object.
#include <map>
#include <memory>
#include <string>

#include "platform/sim/sim_gdi_state.h"

namespace {

using sim::detail::GdiKind;
using sim::detail::GdiRecord;

// Owns the record of every GDI object not yet deleted, stock ones included; erasing an entry is
// what makes its handle stale.
std::map<plat::GdiObject, std::unique_ptr<GdiRecord>> g_objects;
// Stock objects and regions adopted by windows are left out of these counts.
sim::GdiCounts g_counts;  // without DCs, which the DC file counts

// Returns the counter by reference so callers raise or lower it in place; Region leaves the switch
// and gets the regions counter.
int& counterOf(GdiKind kind) {
    switch (kind) {
    case GdiKind::Brush: return g_counts.brushes;
    case GdiKind::Font: return g_counts.fonts;
    case GdiKind::Bitmap: return g_counts.bitmaps;
    case GdiKind::Region: break;
    }
    return g_counts.regions;
}

// A new handle of the kind `Handle` for the record.
template <class Handle>
Handle add(std::unique_ptr<GdiRecord> record) {
    // Handles come from the machine-wide sequence, which only grows, so a deleted handle is never
    // handed out again.
    const auto handle = sim::detail::newHandle<Handle>();
    if (!record->stock) ++counterOf(record->kind);
    g_objects.emplace(handle, std::move(record));
    return handle;
}

std::unique_ptr<GdiRecord> recordOf(GdiKind kind) {
    auto record = std::make_unique<GdiRecord>();
    record->kind = kind;
    return record;
}

}  // namespace

namespace sim::detail {

GdiRecord& liveGdiObject(plat::GdiObject object, const char* use) {
    auto it = g_objects.find(object);
    if (it != g_objects.end()) return *it->second;
    // Tells a handle once issued and since deleted from a value never issued, which picks the
    // message; misuse then aborts.
    const bool freed = wasEverIssued(reinterpret_cast<std::uintptr_t>(object));
    misuse(std::string(use) + (freed ? ": the GDI object was already deleted" : ": not a GDI object"));
}

const StockObjects& stockObjects() {
    // Built once, on first use, as a function-local static; each record is flagged stock before
    // add, so the counts stay at zero for them.
    static const StockObjects stock = [] {
        StockObjects s;
        auto font = recordOf(GdiKind::Font);
        font->stock = true;
        font->font = plat::FontSpec{L"System", 16, 400, 1};
        s.font = add<plat::FontHandle>(std::move(font));
        auto bitmap = recordOf(GdiKind::Bitmap);
        bitmap->stock = true;
        bitmap->width = 1;
        bitmap->height = 1;
        bitmap->monochrome = true;
        // The stock bitmap is a single monochrome pixel holding 0.
        bitmap->pixels.assign(1, 0);
        s.bitmap = add<plat::BitmapHandle>(std::move(bitmap));
        auto brush = recordOf(GdiKind::Brush);
        brush->stock = true;
        brush->color = plat::rgb(255, 255, 255);
        s.brush = add<plat::BrushHandle>(std::move(brush));
        return s;
    }();
    return stock;
}

// Marks the region as owned by a window and takes it out of the regions count, since from here the
// window frees it; adopting the same region twice aborts.
RegionShape adoptRegion(plat::RegionHandle region) {
    GdiRecord& record = liveGdiObject(region, "SetWindowRgn");
    if (record.kind != GdiKind::Region) misuse("SetWindowRgn with an object that is not a region");
    if (record.windowOwned) misuse("SetWindowRgn with a region another window owns");
    record.windowOwned = true;
    --g_counts.regions;
    return record.region;
}

// No counter changes here: adoptRegion already took the region out of the count.
void freeWindowRegion(plat::RegionHandle region) {
    liveGdiObject(region, "freeing a window's region");
    g_objects.erase(region);
}

// Checks that the object is a bitmap before reading its size, format flags, pixels and recorded
// texts.
BitmapContents bitmapContents(plat::BitmapHandle bitmap, const char* use) {
    const GdiRecord& record = liveGdiObject(bitmap, use);
    if (record.kind != GdiKind::Bitmap) misuse(std::string(use) + ": the object is not a bitmap");
    return {record.width, record.height, record.topDownDib32, record.monochrome, record.pixels, record.texts};
}

}  // namespace sim::detail

namespace plat {

void deleteGdiObject(GdiObject object) {
    GdiRecord& record = sim::detail::liveGdiObject(object, "DeleteObject");
    if (record.stock) return;  // DeleteObject ignores stock objects
    // Both checks abort before the counter is lowered, so a misused delete never changes the
    // counts.
    if (record.selections > 0) sim::detail::misuse("DeleteObject on an object still selected into a DC");
    if (record.windowOwned) sim::detail::misuse("DeleteObject on a region a window owns");
    --counterOf(record.kind);
    g_objects.erase(object);
}

UniqueBitmap createTopDownDib32(DcHandle, std::int32_t width, std::int32_t height, std::uint32_t** bits) {
    if (bits != nullptr) *bits = nullptr;
    // A zero or negative size, or a planned fault, gives an empty bitmap and leaves *bits null.
    if (width <= 0 || height <= 0 || sim::detail::failsNow("CreateDIBSection")) return UniqueBitmap();
    auto record = recordOf(GdiKind::Bitmap);
    record->width = width;
    record->height = height;
    record->topDownDib32 = true;
    // Every pixel starts at 0; a 4 by 3 DIB has 12 entries.
    record->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The record lives behind a unique_ptr, so moving it into the map keeps the pixel buffer where
    // *bits points.
    if (bits != nullptr) *bits = record->pixels.data();
    return UniqueBitmap(add<BitmapHandle>(std::move(record)));
}

UniqueBitmap createMonochromeBitmap(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || sim::detail::failsNow("CreateBitmap")) return UniqueBitmap();
    auto record = recordOf(GdiKind::Bitmap);
    record->width = width;
    record->height = height;
    record->monochrome = true;
    record->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return UniqueBitmap(add<BitmapHandle>(std::move(record)));
}

UniqueBrush createSolidBrush(Color color) {
    if (sim::detail::failsNow("CreateSolidBrush")) return UniqueBrush();
    auto record = recordOf(GdiKind::Brush);
    record->color = color;
    return UniqueBrush(add<BrushHandle>(std::move(record)));
}

UniqueFont createFont(const FontSpec& spec) {
    if (sim::detail::failsNow("CreateFontW")) return UniqueFont();
    auto record = recordOf(GdiKind::Font);
    record->font = spec;
    return UniqueFont(add<FontHandle>(std::move(record)));
}

UniqueRegion createRoundRectRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                   std::int32_t ellipseWidth, std::int32_t ellipseHeight) {
    if (sim::detail::failsNow("CreateRoundRectRgn")) return UniqueRegion();
    auto record = recordOf(GdiKind::Region);
    record->region = {{left, top, right, bottom}, ellipseWidth, ellipseHeight};
    return UniqueRegion(add<RegionHandle>(std::move(record)));
}

}  // namespace plat

namespace sim {

// The DC count is filled in from the DC file, since g_counts leaves DCs out.
GdiCounts liveGdiObjects() {
    GdiCounts counts = g_counts;
    counts.dcs = detail::liveDcCount();
    return counts;
}

}  // namespace sim
