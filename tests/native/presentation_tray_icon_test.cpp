/*
 * Checks the tray icon makeTempIcon draws, by reading back what the simulated GDI recorded. The
 * icon is a 32 x 32 top-down 32-bit colour DIB with a monochrome mask, filled entirely with the
 * background colour of the temperature's band. tempStr's text is drawn once in white bold Segoe
 * UI, transparently over the whole icon. The returned UniqueIcon is the only object left alive,
 * and every call makes a fresh handle.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "presentation/tray_icon.h"
#include "tests/support/fresh_process_test.h"

namespace {

// The simulated DIB holds 0x00RRGGBB pixels; COLORREF is 0x00BBGGRR.
std::uint32_t dibPixel(plat::Color color) {
    // COLORREF 0x146EC4 has red 0xC4, green 0x6E and blue 0x14, so its DIB pixel is 0xC46E14.
    return (static_cast<std::uint32_t>(plat::redOf(color)) << 16) |
           (static_cast<std::uint32_t>(plat::greenOf(color)) << 8) | plat::blueOf(color);
}

class TrayIconTest : public FreshProcessTest {};

TEST_F(TrayIconTest, NumberOnWarningColourInWhiteBold) {
    struct Case {
        double t;
        const wchar_t* text;
        plat::Color background;
    };
    // The background follows the unrounded value while the text is rounded. 84.6 shows "85" on the
    // cooler 0x146EC4, and 149.5 shows "150" on the hottest band. At 150.0 the reading falls
    // outside the window, giving "--" on the dark default.
    const Case cases[] = {
        {84.6, L"85", 0x146EC4},
        {85.0, L"85", 0x2A2AB0},
        {74.9, L"75", 0x261E1C},
        {149.5, L"150", 0x2A2AB0},
        {150.0, L"--", 0x261E1C},
        {-999.0, L"--", 0x261E1C},
        {std::numeric_limits<double>::quiet_NaN(), L"--", 0x261E1C},
        {-0.4, L"0", 0x261E1C},
        {-12.0, L"-12", 0x261E1C},
        {75.0, L"75", 0x146EC4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        plat::UniqueIcon made = makeTempIcon(c.t);
        ASSERT_TRUE(made);
        const sim::IconRecord* record = sim::icon(made.get());
        ASSERT_NE(record, nullptr);

        EXPECT_EQ(record->width, 32);
        EXPECT_EQ(record->height, 32);
        EXPECT_TRUE(record->colorIsTopDownDib32);
        EXPECT_EQ(record->maskWidth, 32);
        EXPECT_EQ(record->maskHeight, 32);
        EXPECT_TRUE(record->maskIsMonochrome);

        ASSERT_EQ(record->pixels.size(), 32u * 32u);
        const std::uint32_t expected = dibPixel(c.background);
        // Every one of the 1024 pixels must match. Only the first pixel is printed when any
        // differ.
        const auto wrong =
            std::count_if(record->pixels.begin(), record->pixels.end(), [&](std::uint32_t p) { return p != expected; });
        EXPECT_EQ(wrong, 0) << std::hex << "first pixel 0x" << record->pixels.front() << ", expected 0x" << expected;

        ASSERT_EQ(record->texts.size(), 1u);
        const sim::TextOp& text = record->texts[0];
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.rect, (plat::Rect{0, 0, 32, 32}));
        EXPECT_EQ(text.flags, 0x25u);
        EXPECT_EQ(text.color, 0xFFFFFFu);
        EXPECT_TRUE(text.transparent);
        EXPECT_EQ(text.font.face, L"Segoe UI");
        EXPECT_EQ(text.font.height, 19);
        EXPECT_EQ(text.font.weight, 700);
        EXPECT_EQ(text.font.charset, 1u);
    }
}

// Brushes, fonts, bitmaps and DCs are unchanged while the icon is held, so each drawing object is
// released before makeTempIcon returns. Dropping the UniqueIcon brings the icon count back too.
TEST_F(TrayIconTest, OnlyTheReturnedIconOutlivesTheCall) {
    const sim::GdiCounts gdiBefore = sim::liveGdiObjects();
    const int iconsBefore = sim::liveIcons();
    {
        plat::UniqueIcon made = makeTempIcon(42.0);
        EXPECT_EQ(sim::liveIcons(), iconsBefore + 1);
        const sim::GdiCounts during = sim::liveGdiObjects();
        EXPECT_EQ(during.brushes, gdiBefore.brushes);
        EXPECT_EQ(during.fonts, gdiBefore.fonts);
        EXPECT_EQ(during.bitmaps, gdiBefore.bitmaps);
        EXPECT_EQ(during.dcs, gdiBefore.dcs);
    }
    EXPECT_EQ(sim::liveIcons(), iconsBefore);
    EXPECT_EQ(sim::liveGdiObjects().total(), gdiBefore.total());
}

// The same temperature twice still yields two distinct live handles, so nothing is cached between
// calls.
TEST_F(TrayIconTest, EveryCallDrawsANewIcon) {
    plat::UniqueIcon first = makeTempIcon(50.0);
    plat::UniqueIcon second = makeTempIcon(50.0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
}

}  // namespace
