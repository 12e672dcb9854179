// Device contexts: selection, fills and texts. A memory DC with a bitmap
// selected draws into that bitmap (fills into its pixels, texts recorded with
// it); a paint DC records into the window's current paint.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/sim/sim_gdi_state.h"

namespace {

using sim::detail::GdiKind;
using sim::detail::GdiRecord;
using sim::detail::liveGdiObject;
using sim::detail::misuse;

// Screen and memory DCs count toward the live DC total; a paint DC exists only for the span of one
// paintWindow call and is left out of that count.
enum class DcKind { Screen, Memory, Paint };

// One open DC: the three slots hold whatever is selected now, starting as the stock objects, and
// each object held in a slot has its selections count raised by one.
struct DcRecord {
    DcKind kind = DcKind::Screen;
    plat::WindowHandle window = nullptr;  // paint DCs
    plat::GdiObject font = nullptr;
    plat::GdiObject bitmap = nullptr;
    plat::GdiObject brush = nullptr;
    plat::Color textColor = 0;  // black
    bool transparent = false;
};

// Owns every DC not yet released; erasing the entry is what makes a handle stale, so later use of
// it aborts through liveDc.
std::map<plat::DcHandle, std::unique_ptr<DcRecord>> g_dcs;
int g_liveDcs = 0;  // screen and memory DCs

// Aborts through misuse on an unknown handle, so callers only ever get a reference to a live DC.
DcRecord& liveDc(plat::DcHandle dc, const char* use) {
    auto it = g_dcs.find(dc);
    if (it == g_dcs.end()) misuse(std::string(use) + ": the DC was already released or never existed");
    return *it->second;
}

// A new DC starts with the stock font, bitmap and brush selected, so the first real selection
// always has a previous object to hand back.
plat::DcHandle openDc(DcKind kind, plat::WindowHandle window) {
    const auto& stock = sim::detail::stockObjects();
    auto record = std::make_unique<DcRecord>();
    record->kind = kind;
    record->window = window;
    record->font = stock.font;
    record->bitmap = stock.bitmap;
    record->brush = stock.brush;
    for (plat::GdiObject o : {stock.font, stock.bitmap, stock.brush}) ++liveGdiObject(o, "a new DC").selections;
    const auto handle = sim::detail::newHandle<plat::DcHandle>();
    g_dcs.emplace(handle, std::move(record));
    if (kind != DcKind::Paint) ++g_liveDcs;
    return handle;
}

// Whatever is still selected is let go with the DC.
void closeDc(plat::DcHandle dc, DcKind kind, const char* use) {
    // Releasing a DC through the call of another kind, such as ReleaseDC on a memory DC, aborts
    // before anything is undone.
    DcRecord& record = liveDc(dc, use);
    if (record.kind != kind) misuse(std::string(use) + " on a DC of another kind");
    // Each slot's object loses one selection; without this a bitmap once selected could never be
    // selected elsewhere or deleted.
    for (plat::GdiObject o : {record.font, record.bitmap, record.brush})
        if (o != nullptr) --liveGdiObject(o, use).selections;
    if (record.kind != DcKind::Paint) --g_liveDcs;
    g_dcs.erase(dc);
}

// Maps an object's kind to the DC slot it replaces; regions have no slot here, so they get null.
plat::GdiObject* slotFor(DcRecord& dc, const GdiRecord& object) {
    switch (object.kind) {
    case GdiKind::Font: return &dc.font;
    case GdiKind::Brush: return &dc.brush;
    case GdiKind::Bitmap: return &dc.bitmap;
    case GdiKind::Region: break;
    }
    return nullptr;
}

// SelectObject: the previous object, or null when the selection failed.
plat::GdiObject selectObject(plat::DcHandle dc, plat::GdiObject object) {
    if (dc == nullptr || object == nullptr) return nullptr;
    DcRecord& record = liveDc(dc, "SelectObject");
    GdiRecord& selected = liveGdiObject(object, "SelectObject");
    plat::GdiObject* slot = slotFor(record, selected);
    if (slot == nullptr) return nullptr;  // a region selects a clip copy; not simulated
    // Stock bitmaps skip these checks, so the 1x1 stock bitmap can be put back into any DC.
    if (selected.kind == GdiKind::Bitmap && !selected.stock) {
        // A bitmap goes only into a memory DC, and into one DC at a time.
        if (record.kind != DcKind::Memory) return nullptr;
        // Reselecting the bitmap already in this slot passes; a bitmap selected elsewhere
        // (selections above zero and not in this slot) is refused with null.
        if (selected.selections > 0 && *slot != object) return nullptr;
    }
    // The new object is counted before the old one is lowered, so reselecting the same object
    // leaves its count unchanged: up one, then down one.
    const plat::GdiObject previous = *slot;
    ++selected.selections;
    --liveGdiObject(previous, "SelectObject").selections;
    *slot = object;
    return previous;
}

// Only a memory DC holding a non-stock bitmap receives pixels and texts; while the stock bitmap is
// selected, drawing lands nowhere.
GdiRecord* targetBitmap(DcRecord& dc) {
    if (dc.kind != DcKind::Memory) return nullptr;
    GdiRecord& bitmap = liveGdiObject(dc.bitmap, "drawing into a memory DC");
    return bitmap.stock ? nullptr : &bitmap;
}

// Null unless this is a paint DC whose window is inside paintWindow, so fills and texts reach that
// window's current paint.
sim::PaintRecord* currentPaint(const DcRecord& dc) {
    if (dc.kind != DcKind::Paint) return nullptr;
    sim::detail::WindowRecord* window = sim::detail::findWindow(dc.window);
    return window != nullptr && window->currentPaint ? &*window->currentPaint : nullptr;
}

// Packs a colour as 0x00RRGGBB: red 0x12, green 0x34, blue 0x56 give 0x00123456; a monochrome
// bitmap holds only 0x00FFFFFF for white and 0 for the rest.
std::uint32_t pixelOf(const GdiRecord& bitmap, plat::Color color) {
    if (bitmap.monochrome)  // colours matching the white background become 1, all others 0
        return (color & 0xFFFFFFu) == plat::rgb(255, 255, 255) ? 0x00FFFFFFu : 0u;
    return (static_cast<std::uint32_t>(plat::redOf(color)) << 16) |
           (static_cast<std::uint32_t>(plat::greenOf(color)) << 8) | plat::blueOf(color);
}

// Clips the rectangle to the bitmap first: {-5, 2, 10, 4} on an 8 by 8 bitmap fills x 0 to 7 on
// rows 2 and 3; an empty or reversed rectangle fills nothing.
void fillPixels(GdiRecord& bitmap, const plat::Rect& rect, plat::Color color) {
    const std::int32_t left = std::max(rect.left, 0);
    const std::int32_t top = std::max(rect.top, 0);
    const std::int32_t right = std::min(rect.right, bitmap.width);
    const std::int32_t bottom = std::min(rect.bottom, bitmap.height);
    const std::uint32_t pixel = pixelOf(bitmap, color);
    // Rows run top-down, so pixel (x, y) sits at index y * width + x.
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                          static_cast<std::size_t>(x)] = pixel;
}

}  // namespace

namespace sim::detail {
int liveDcCount() { return g_liveDcs; }
}  // namespace sim::detail

namespace plat {

// A planned fault returns an empty ScreenDc and opens nothing, so the live DC count does not move.
ScreenDc getScreenDc() {
    if (sim::detail::failsNow("GetDC")) return ScreenDc();
    return ScreenDc(openDc(DcKind::Screen, nullptr));
}
void releaseScreenDc(DcHandle dc) { closeDc(dc, DcKind::Screen, "ReleaseDC"); }

// The given DC is not looked at; every memory DC starts with the same stock selections.
MemoryDc createMemoryDc(DcHandle) {
    if (sim::detail::failsNow("CreateCompatibleDC")) return MemoryDc();
    return MemoryDc(openDc(DcKind::Memory, nullptr));
}
void deleteMemoryDc(DcHandle dc) { closeDc(dc, DcKind::Memory, "DeleteDC"); }

// An unknown or destroyed window, or a BeginPaint fault, returns before draw is called, so nothing
// is recorded.
void paintWindow(WindowHandle window, const std::function<void(DcHandle dc)>& draw) {
    sim::detail::WindowRecord* record = sim::detail::findWindow(window);
    if (record == nullptr || record->window.destroyed) return;  // BeginPaint fails
    if (sim::detail::failsNow("BeginPaint")) return;
    // The paint record is started before the DC opens so that every fill and text drawn through it
    // is collected there.
    record->currentPaint.emplace();
    const DcHandle dc = openDc(DcKind::Paint, window);
    draw(dc);
    // Read before closeDc erases the record; true only when draw left the stock font selected, for
    // instance through a SelectedObject that went out of scope.
    const bool fontRestored = liveDc(dc, "EndPaint").font == sim::detail::stockObjects().font;
    closeDc(dc, DcKind::Paint, "EndPaint");
    // draw may have destroyed the window or reset the machine, so the window is looked up again
    // and the paint dropped when it is gone.
    record = sim::detail::findWindow(window);  // the drawing may have reset the machine
    if (record == nullptr || !record->currentPaint) return;
    record->currentPaint->fontRestored = fontRestored;
    // The finished paint moves to lastPaint and currentPaint is emptied, so paint DCs opened later
    // start a fresh record.
    record->lastPaint = std::exchange(record->currentPaint, std::nullopt);
}

// A SelectObject fault or a refused selection leaves previous_ null, and then the destructor
// restores nothing.
SelectedObject::SelectedObject(DcHandle dc, GdiObject object)
    : dc_(dc), previous_(sim::detail::failsNow("SelectObject") ? nullptr : selectObject(dc, object)) {}

// Putting the earlier object back lowers this object's selection count, which deleteGdiObject
// needs to be zero.
SelectedObject::~SelectedObject() {
    if (previous_ != nullptr) selectObject(dc_, previous_);
}

void fillRect(DcHandle dc, const Rect& rect, BrushHandle brush) {
    // FillRect fails on a null brush, as it is given when CreateSolidBrush failed.
    if (dc == nullptr || brush == nullptr || sim::detail::failsNow("FillRect")) return;
    DcRecord& record = liveDc(dc, "FillRect");
    const GdiRecord& b = liveGdiObject(brush, "FillRect");
    if (b.kind != sim::detail::GdiKind::Brush) misuse("FillRect with an object that is not a brush");
    // A DC is either a paint DC or a memory DC, so at most one of these two lines records the
    // fill.
    if (sim::PaintRecord* paint = currentPaint(record)) paint->fills.push_back({rect, b.color});
    if (GdiRecord* bitmap = targetBitmap(record)) fillPixels(*bitmap, rect, b.color);
}

void setTransparentBackground(DcHandle dc) {
    if (dc != nullptr && !sim::detail::failsNow("SetBkMode")) liveDc(dc, "SetBkMode").transparent = true;
}

void setTextColor(DcHandle dc, Color color) {
    if (dc != nullptr && !sim::detail::failsNow("SetTextColor")) liveDc(dc, "SetTextColor").textColor = color;
}

void drawText(DcHandle dc, const std::wstring& text, const Rect& rect, std::uint32_t flags) {
    if (dc == nullptr || sim::detail::failsNow("DrawTextW")) return;
    DcRecord& record = liveDc(dc, "DrawText");
    // The op takes the DC's text colour, background mode and selected font as they stand at this
    // call; later changes to the DC do not alter ops already recorded.
    const sim::TextOp op{
        text.c_str(), rect, flags, record.textColor, record.transparent, liveGdiObject(record.font, "DrawText").font};
    if (sim::PaintRecord* paint = currentPaint(record)) paint->texts.push_back(op);
    if (GdiRecord* bitmap = targetBitmap(record)) bitmap->texts.push_back(op);
}

}  // namespace plat
