// Drawing in the simulation must land where Windows would put it: fills in
// the pixels (COLORREF turned into 0x00RRGGBB), texts and fills of a paint
// in the window's paint record, every object counted until it is deleted.
#include <gtest/gtest.h>

#include <new>
#include <type_traits>

#include "platform/gdi.h"
#include "platform/sim/sim.h"
#include "platform/window.h"
#include "tests/support/fresh_process_test.h"

namespace {

// Each kind of GDI object has a handle and an owner of its own: a font (or a
// bitmap, a region, an untyped object) where a brush is taken does not
// compile, nor does one owner take another kind's handle. Selecting into a DC
// and deleting take every kind.
template <class Handle>
constexpr bool fillsWith = std::is_invocable_v<decltype(&plat::fillRect), plat::DcHandle, const plat::Rect&, Handle>;
// Only a brush handle makes fillRect callable, and these checks run at compile time, so mixing up
// handle kinds breaks the build instead of failing a test.
static_assert(fillsWith<plat::BrushHandle>);
static_assert(!fillsWith<plat::FontHandle> && !fillsWith<plat::BitmapHandle> && !fillsWith<plat::RegionHandle>);
// The untyped GdiObject is refused too, so a brush cannot get through by way of a handle of
// unknown kind.
static_assert(!fillsWith<plat::GdiObject>);
// No implicit conversion turns one handle kind into another, so none of the refusals above can be
// met through a converting constructor.
static_assert(!std::is_convertible_v<plat::FontHandle, plat::BrushHandle>);

// setWindowRegion takes an owner rather than a raw handle, so a region given to a window leaves
// the caller's hands.
template <class Owner>
constexpr bool givesWindowRegion =
    std::is_invocable_v<decltype(&plat::setWindowRegion), plat::WindowHandle, Owner, bool>;
// Only a region owner fits there; a bitmap owner does not.
static_assert(givesWindowRegion<plat::UniqueRegion> && !givesWindowRegion<plat::UniqueBitmap>);

// createIcon takes two bitmap handles, the mask first and the colour bitmap second.
template <class Mask, class Color>
constexpr bool makesIcon = std::is_invocable_v<decltype(&plat::createIcon), Mask, Color>;
static_assert(makesIcon<plat::BitmapHandle, plat::BitmapHandle>);
// A wrong kind in either place is refused, whichever of the two it is.
static_assert(!makesIcon<plat::BrushHandle, plat::BitmapHandle> && !makesIcon<plat::BitmapHandle, plat::FontHandle>);

// An owner is built only from the raw handle of its own kind.
static_assert(std::is_constructible_v<plat::UniqueBrush, plat::BrushHandle>);
static_assert(!std::is_constructible_v<plat::UniqueBrush, plat::FontHandle>);
static_assert(!std::is_constructible_v<plat::UniqueBrush, plat::UniqueFont>);
static_assert(!std::is_assignable_v<plat::UniqueFont&, plat::UniqueRegion>);

// SelectedObject accepts every handle kind, just as selecting into a DC takes any GDI object.
template <class Handle>
constexpr bool selects = std::is_constructible_v<plat::SelectedObject, plat::DcHandle, Handle>;
static_assert(selects<plat::FontHandle> && selects<plat::BrushHandle> && selects<plat::BitmapHandle> &&
              selects<plat::RegionHandle>);

// liveBefore() holds the live-object counts from before the test, and the checks below add to
// them.
class SimGdi : public FreshProcessTest {};

TEST_F(SimGdi, FillIntoADibWritesConvertedColoursClippedToTheBitmap) {
    const plat::ScreenDc screen = plat::getScreenDc();
    // The memory DC is created compatible with the screen DC, so both are counted as DCs at the
    // end of the test.
    const plat::MemoryDc dc = plat::createMemoryDc(screen.get());
    std::uint32_t* bits = nullptr;
    // A 4 by 3 top-down 32-bit DIB: bits receives its pixel memory, and row y starts at bits[y *
    // 4].
    const plat::UniqueBitmap dib = plat::createTopDownDib32(screen.get(), 4, 3, &bits);
    ASSERT_NE(bits, nullptr);
    // rgb keeps red in the low byte, while the DIB stores 0x00RRGGBB, so rgb(0x12, 0x34, 0x56)
    // must show up in the pixels as 0x123456.
    const plat::UniqueBrush brush = plat::createSolidBrush(plat::rgb(0x12, 0x34, 0x56));
    {
        // The inner scope ends the selection before the pixels are read, which puts the DC's
        // previous bitmap back.
        const plat::SelectedObject selected(dc.get(), dib.get());
        // Reaches past the right and bottom edges.
        plat::fillRect(dc.get(), plat::Rect{2, 1, 10, 10}, brush.get());
    }
    // Rect is left, top, right, bottom. Clipping {2, 1, 10, 10} to the 4 by 3 bitmap leaves
    // columns 2 and 3 of rows 1 and 2, which are the four filled entries here.
    const std::uint32_t expected[3][4] = {
        {0, 0, 0, 0},
        {0, 0, 0x123456, 0x123456},
        {0, 0, 0x123456, 0x123456},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // The trace prints x,y on a failure, so a mismatch names its pixel.
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(bits[y * 4 + x], expected[y][x]);
        }

    // Every object is still alive here: one bitmap, one brush, and two DCs (the screen DC and the
    // memory DC).
    const sim::GdiCounts live = sim::liveGdiObjects();
    EXPECT_EQ(live.bitmaps, liveBefore().gdi.bitmaps + 1);
    EXPECT_EQ(live.brushes, liveBefore().gdi.brushes + 1);
    EXPECT_EQ(live.dcs, liveBefore().gdi.dcs + 2);
}

TEST_F(SimGdi, IconCopiesTheColourBitmapAndItsTexts) {
    const plat::ScreenDc screen = plat::getScreenDc();
    // The icon is declared outside the inner scope so that it outlives the DC, bitmaps, brush and
    // font, which shows that its record holds copies of them.
    plat::UniqueIcon icon;
    {
        const plat::MemoryDc dc = plat::createMemoryDc(screen.get());
        const plat::UniqueBitmap color = plat::createTopDownDib32(screen.get(), 2, 2);
        const plat::UniqueBitmap mask = plat::createMonochromeBitmap(2, 2);
        const plat::UniqueBrush brush = plat::createSolidBrush(plat::rgb(255, 0, 0));
        const plat::UniqueFont font = plat::createFont({L"Meiryo UI", 20, win::kFwBold, 1});
        {
            // The destructors run in reverse order, so the font is taken out before the bitmap.
            const plat::SelectedObject selectedBitmap(dc.get(), color.get());
            const plat::SelectedObject selectedFont(dc.get(), font.get());
            plat::fillRect(dc.get(), plat::Rect{0, 0, 2, 2}, brush.get());
            plat::setTextColor(dc.get(), plat::rgb(1, 2, 3));
            plat::setTransparentBackground(dc.get());
            plat::drawText(dc.get(), L"42", plat::Rect{0, 0, 2, 2}, win::kDtCenter);
        }
        // The icon is made after both selections have ended, so the colour bitmap is no longer
        // selected in any DC.
        icon = plat::createIcon(mask.get(), color.get());
    }
    const sim::IconRecord* record = sim::icon(icon.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(sim::liveIcons(), liveBefore().icons + 1);
    EXPECT_TRUE(record->colorIsTopDownDib32);
    EXPECT_TRUE(record->maskIsMonochrome);
    // rgb(255, 0, 0) converted to 0x00RRGGBB is 0xFF0000, once for each of the 2 by 2 pixels.
    EXPECT_EQ(record->pixels, std::vector<std::uint32_t>(4, 0xFF0000u));
    ASSERT_EQ(record->texts.size(), 1u);
    EXPECT_EQ(record->texts[0].text, L"42");
    EXPECT_EQ(record->texts[0].color, plat::rgb(1, 2, 3));
    EXPECT_TRUE(record->texts[0].transparent);
    EXPECT_EQ(record->texts[0].font.face, L"Meiryo UI");
    EXPECT_EQ(record->texts[0].font.weight, win::kFwBold);

    // The raw handle is kept so the record can be looked up after the owner has deleted the icon.
    const plat::IconHandle handle = icon.get();
    icon.reset();
    // Deleting the icon also drops its record.
    EXPECT_EQ(sim::icon(handle), nullptr);
}

// The window needs a procedure, and this one simply hands every message to the default procedure.
std::intptr_t paintingProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    return plat::defWindowProc(window, message, wParam, lParam);
}

TEST_F(SimGdi, PaintRecordsFillsTextsAndWhetherTheFontWasPutBack) {
    ASSERT_TRUE(plat::registerWindowClass({L"SimPaint", 0, paintingProc, nullptr, nullptr, 0}));
    const plat::WindowHandle window = plat::createWindow({0, L"SimPaint", L"", win::kWsPopup, 0, 0, 50, 20});
    ASSERT_NE(window, nullptr);
    const plat::UniqueFont font = plat::createFont({L"Meiryo UI", 14, 400, 1});
    const plat::UniqueBrush brush = plat::createSolidBrush(plat::rgb(9, 8, 7));

    // The paint runs twice: first with the font put back, then with the font left selected.
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        // paintWindow hands the callback the paint DC; lastPaint then shows what that paint drew.
        plat::paintWindow(window, [&](plat::DcHandle dc) {
            plat::fillRect(dc, plat::Rect{0, 0, 50, 20}, brush.get());
            if (restore) {
                const plat::SelectedObject selected(dc, font.get());
                plat::drawText(dc, L"GPU", plat::Rect{1, 2, 3, 4}, win::kDtSingleLine);
            } else {
                // Selected and never put back: its destructor does not run.
                alignas(plat::SelectedObject) unsigned char storage[sizeof(plat::SelectedObject)];
                // Placement new constructs the selection without ever destroying it, so the font
                // is still selected when the paint ends and fontRestored comes out false.
                new (storage) plat::SelectedObject(dc, font.get());
                plat::drawText(dc, L"GPU", plat::Rect{1, 2, 3, 4}, win::kDtSingleLine);
            }
        });
        const sim::PaintRecord* last = sim::lastPaint(window);
        ASSERT_NE(last, nullptr);
        // Each pass sees exactly one fill and one text, so lastPaint holds only the latest paint
        // and does not add to earlier ones.
        ASSERT_EQ(last->fills.size(), 1u);
        EXPECT_EQ(last->fills[0].color, plat::rgb(9, 8, 7));  // COLORREF, as handed over
        ASSERT_EQ(last->texts.size(), 1u);
        EXPECT_EQ(last->texts[0].font.face, L"Meiryo UI");
        EXPECT_EQ(last->fontRestored, restore);
    }
    plat::destroyWindow(window);
    bool drawn = false;  // BeginPaint on a destroyed window fails
    // The callback must not be called for a destroyed window.
    plat::paintWindow(window, [&drawn](plat::DcHandle) { drawn = true; });
    EXPECT_FALSE(drawn);
}

TEST_F(SimGdi, RegionGivenToAWindowIsNoLongerTheCallersAndDiesWithTheWindow) {
    ASSERT_TRUE(plat::registerWindowClass({L"SimRegion", 0, paintingProc, nullptr, nullptr, 0}));
    const plat::WindowHandle window = plat::createWindow({0, L"SimRegion", L"", win::kWsPopup, 0, 0, 50, 20});
    // The temporary region owner is moved into the call. The live region count stays as it was,
    // because the window now holds the region.
    plat::setWindowRegion(window, plat::createRoundRectRegion(0, 0, 51, 21, 14, 14), true);
    EXPECT_EQ(sim::liveGdiObjects().regions, liveBefore().gdi.regions);
    EXPECT_TRUE(sim::window(window)->hasRegion);
    // regionRect is the region's bounding rectangle as it was passed in: 51 by 21, while the
    // window is 50 by 20.
    EXPECT_EQ(sim::window(window)->regionRect, (plat::Rect{0, 0, 51, 21}));
    plat::destroyWindow(window);
    // The window's record survives destruction, and destruction clears its region.
    EXPECT_FALSE(sim::window(window)->hasRegion);
}

using SimGdiDeathTest = SimGdi;

// Each EXPECT_DEATH block runs in a child process, and its error output must contain the quoted
// text.
TEST_F(SimGdiDeathTest, MisusedObjectsStopTheProgram) {
    // An owner built again from the raw handle of a brush that has already been deleted stops the
    // program.
    EXPECT_DEATH(
        {
            plat::UniqueBrush brush = plat::createSolidBrush(0);
            const plat::BrushHandle raw = brush.get();
            brush.reset();
            plat::UniqueBrush again(raw);
        },
        "already deleted");
    // Filling with a deleted brush stops inside the fill, and the message names FillRect.
    EXPECT_DEATH(
        {
            const plat::MemoryDc dc = plat::createMemoryDc(nullptr);
            plat::UniqueBrush brush = plat::createSolidBrush(0);
            const plat::BrushHandle raw = brush.get();
            brush.reset();
            plat::fillRect(dc.get(), plat::Rect{0, 0, 1, 1}, raw);
        },
        "FillRect");
    // Deleting a bitmap while a SelectedObject still holds it in a DC stops the program.
    EXPECT_DEATH(
        {
            const plat::MemoryDc dc = plat::createMemoryDc(nullptr);
            plat::UniqueBitmap bitmap = plat::createMonochromeBitmap(1, 1);
            const plat::SelectedObject selected(dc.get(), bitmap.get());
            bitmap.reset();
        },
        "still selected");
    // ReleaseDC on a memory DC leaks it on Windows.
    EXPECT_DEATH({ const plat::ScreenDc wrong(plat::createMemoryDc(nullptr).release()); },
                 "ReleaseDC on a DC of another kind");
}

}  // namespace
