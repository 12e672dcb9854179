// The tray temperature, tooltip, icon swap and widget sizing of the per-tick
// refresh, and the widget face painted after it: the dark panel over the whole
// client area and each line in its 22-pixel band.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "platform/gdi.h"
#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/tray_refresh.h"
#include "presentation/tray_content.h"
#include "app/widget_window.h"
#include "presentation/widget_paint.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "tests/support/simulated_widget.h"
#include "tests/support/drive_records.h"
#include "tests/support/fresh_process_test.h"

namespace {

// Only the address is used: a non-null g_gpu means a GPU device is present.
int s_gpuDevice;  // its address stands for an NVML device handle

using test_support::drive;

// The sensor globals a case starts from.
struct Readings {
    bool gpu = false;
    double gpuTemp = kNoReading;
    std::vector<DriveInfo> drives;
    std::vector<NamedTemp> zones;
};

// resetSensorState runs first so nothing from an earlier case leaks through. With gpu false, g_gpu
// is null and gpuTemp is still stored, which lets a case show it being ignored.
void install(const Readings& readings) {
    resetSensorState();
    g_gpu = readings.gpu ? &s_gpuDevice : nullptr;
    g_gpuTemp = readings.gpuTemp;
    g_drives = readings.drives;
    g_acpi = readings.zones;
}

// Readings that give 1 to 4 widget lines.
void readingsForLineCount(std::size_t lines) {
    // 1 line is the zone alone, 2 adds the GPU, 3 is the GPU and two drives without the zone, and
    // 4 is all of them. Heights follow 14 + 22 per line: 36, 58, 80, 102.
    Readings readings;
    if (lines >= 2) {
        readings.gpu = true;
        readings.gpuTemp = 55.0;
    }
    if (lines >= 3) readings.drives = {drive(0, L"NVMe", 41.0), drive(1, L"SATA", 38.0)};
    if (lines != 3) readings.zones = {{L"ACPI TZ00_0", 40.05}};
    install(readings);
}

// tip is a fixed array; the string stops at its first NUL.
std::wstring tipText(const plat::TrayEntry& entry) { return std::wstring(entry.tip); }

// The state start-up leaves behind: the widget (176 x 80 at 100, 100) owning a
// tray entry that shows the "--" icon.
class TrayRefreshTest : public FreshProcessTest {
protected:
    void SetUp() override {
        FreshProcessTest::SetUp();
        ASSERT_TRUE(simulated_widget::install(100, 100));
    }
    void TearDown() override {
        simulated_widget::remove();
        FreshProcessTest::TearDown();
    }

    sim::Window& widget() { return *sim::window(g_widget); }
    const sim::IconRecord* shownIcon() { return sim::icon(sim::tray().entry.icon); }
};

// A present device decides even when its reading failed (kNoReading) or is 0. Without a device the
// first zone is used, not the hottest one: 40.05 over 60.05. Drives are never considered.
TEST(TrayTemperature, GpuThenFirstZoneThenNoReading) {
    struct Case {
        const char* name;
        Readings readings;
        double expected;
    };
    const std::vector<DriveInfo> drives = {drive(0, L"SATA", 35.0)};  // drives never feed the icon
    const Case cases[] = {
        {"GPU reading wins over zones", {true, 61.0, drives, {{L"ACPI TZ00_0", 45.05}}}, 61.0},
        {"failed GPU reading is not replaced by a zone",
         {true, kNoReading, drives, {{L"ACPI TZ00_0", 45.05}}},
         kNoReading},
        {"GPU reading of 0 counts", {true, 0.0, drives, {}}, 0.0},
        {"first zone, not the hottest", {false, kNoReading, drives, {{L"A", 40.05}, {L"B", 60.05}}}, 40.05},
        {"GPU temperature ignored without a device", {false, 70.0, drives, {{L"A", 33.05}}}, 33.05},
        {"nothing", {false, kNoReading, drives, {}}, kNoReading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.readings);
        EXPECT_EQ(trayTemperature(), c.expected);
    }
    resetSensorState();
}

// Texts are joined with " / " and empty texts are kept, so an empty first line still leaves the
// separator. An empty list gives "".
TEST(TrayTooltip, JoinsLineTextsWithSlashes) {
    EXPECT_EQ(trayTooltip({}), L"");
    EXPECT_EQ(trayTooltip({{L"温度取得なし", 0xC8C8C8}}), L"温度取得なし");
    EXPECT_EQ(
        trayTooltip({{L"GPU   55\u2103", 0}, {L"NVMe  41\u2103", 0}, {L"SSD  38\u2103", 0}, {L"MB    40\u2103", 0}}),
        L"GPU   55\u2103 / NVMe  41\u2103 / SSD  38\u2103 / MB    40\u2103");
    EXPECT_EQ(trayTooltip({{L"", 0}, {L"b", 0}}), L" / b");
}

// Order matters: at the NIM_MODIFY call both the old and the new icon are alive and the new one is
// live. Only afterwards is the old one destroyed, so the shell is never handed a freed icon.
// 0xC46E14 is the DIB form of the 84.6 band colour 0x146EC4.
TEST_F(TrayRefreshTest, NewIconReachesTheShellBeforeTheOldOneIsDestroyed) {
    const plat::IconHandle oldIcon = trayPicture();
    const int iconsBefore = sim::liveIcons();
    const std::size_t callsBefore = sim::tray().calls.size();
    g_gpu = &s_gpuDevice;
    g_gpuTemp = 84.6;

    updateTrayAndWidget();

    ASSERT_EQ(sim::tray().calls.size(), callsBefore + 1);
    const sim::TrayCall& call = sim::tray().calls.back();
    EXPECT_EQ(call.message, win::kNimModify);
    EXPECT_NE(call.entry.icon, oldIcon);
    EXPECT_EQ(call.entry.icon, trayPicture());
    EXPECT_TRUE(call.iconLive);
    EXPECT_EQ(call.liveIconsAtCall, iconsBefore + 1);  // old and new, for this moment only
    EXPECT_EQ(call.entry.id, 1u);
    EXPECT_EQ(call.entry.window, g_widget);
    EXPECT_EQ(call.entry.callbackMessage, win::kTrayCallbackMessage);

    EXPECT_EQ(sim::icon(oldIcon), nullptr);
    EXPECT_EQ(sim::liveIcons(), iconsBefore);
    EXPECT_EQ(sim::tray().entry.icon, trayPicture());
    ASSERT_NE(shownIcon(), nullptr);
    ASSERT_EQ(shownIcon()->texts.size(), 1u);
    EXPECT_EQ(shownIcon()->texts[0].text, L"85");
    EXPECT_EQ(shownIcon()->pixels.front(), 0xC46E14u);
}

// A failed shell call does not keep the old icon: it is freed anyway, and the new picture becomes
// the one held and recorded for the next call.
TEST_F(TrayRefreshTest, FailedShellCallStillReplacesAndFreesTheOldIcon) {
    const plat::IconHandle oldIcon = trayPicture();
    const int iconsBefore = sim::liveIcons();
    sim::setTrayFails(true);

    updateTrayAndWidget();

    EXPECT_EQ(sim::tray().calls.back().message, win::kNimModify);
    EXPECT_EQ(sim::icon(oldIcon), nullptr);
    EXPECT_NE(trayPicture(), oldIcon);
    EXPECT_EQ(sim::tray().calls.back().entry.icon, trayPicture()) << "the next try hands over the new picture";
    EXPECT_EQ(sim::liveIcons(), iconsBefore);
}

TEST_F(TrayRefreshTest, IconTooltipAndWidgetAgreeOnTheReadings) {
    struct Case {
        const char* name;
        Readings readings;
        const wchar_t* iconText;
        const wchar_t* tooltip;
        int height;
    };
    // A failed GPU still gets its own "GPU   --" line and holds the icon at "--" rather than
    // falling back to the zone. With drives only, the icon also shows "--".
    const Case cases[] = {
        {"failed GPU with a zone",
         {true, kNoReading, {}, {{L"ACPI TZ00_0", 45.05}}},
         L"--",
         L"GPU   --\u2103 / MB    45\u2103",
         58},
        {"first zone on the icon",
         {false, kNoReading, {}, {{L"A", 40.05}, {L"B", 60.05}}},
         L"40",
         L"MB    40\u2103",
         36},
        {"drives only",
         {false, kNoReading, {drive(0, L"NVMe", 35.0), drive(1, L"SATA", 38.0)}, {}},
         L"--",
         L"NVMe  35\u2103 / SSD  38\u2103",
         58},
        {"nothing", {}, L"--", L"温度取得なし", 36},
        {"everything",
         {true, 55.0, {drive(0, L"NVMe", 41.0), drive(1, L"SATA", 38.0)}, {{L"ACPI TZ00_0", 40.05}}},
         L"55",
         L"GPU   55\u2103 / NVMe  41\u2103 / SSD  38\u2103 / MB    40\u2103",
         102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.readings);

        updateTrayAndWidget();

        ASSERT_NE(shownIcon(), nullptr);
        ASSERT_EQ(shownIcon()->texts.size(), 1u);
        EXPECT_EQ(shownIcon()->texts[0].text, c.iconText);
        EXPECT_EQ(tipText(sim::tray().entry), c.tooltip);
        EXPECT_EQ(widget().rect.height(), c.height);
    }
}

// 200 'B's plus "  40℃" overflow the tip. The first 127 units are kept and unit 127 is NUL, for
// 128 in all. The shorter tip that follows must leave every later unit NUL, so the old tail has to
// be cleared, not just overwritten at the front.
TEST_F(TrayRefreshTest, LongTooltipIsCutAt127AndAShortOneLeavesNoStaleTail) {
    const std::wstring longBus(200, L'B');  // an unknown bus text is shown as it is
    g_drives = {drive(0, longBus, 40.0)};
    updateTrayAndWidget();

    const std::wstring full = longBus + L"  40\u2103";
    const plat::TrayEntry& sent = sim::tray().calls.back().entry;
    EXPECT_EQ(std::wstring(sent.tip, 127), full.substr(0, 127));
    EXPECT_EQ(sent.tip[127], L'\0');

    g_drives = {drive(0, L"SATA", 40.0)};
    updateTrayAndWidget();
    const plat::TrayEntry& shorter = sim::tray().calls.back().entry;
    const std::wstring expected = L"SSD  40\u2103";
    EXPECT_EQ(tipText(shorter), expected);
    for (std::size_t i = expected.size(); i < 128; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(shorter.tip[i], L'\0');
    }
}

TEST_F(TrayRefreshTest, WidgetIsResizedOnlyWhenTheLineCountChangesAndAlwaysInvalidated) {
    struct Step {
        std::size_t lines;
        int height;
        bool resized;
    };
    // The widget starts 80 tall, the height of three lines.
    const Step steps[] = {{3, 80, false},  {1, 36, true}, {1, 36, false}, {4, 102, true},
                          {4, 102, false}, {3, 80, true}, {2, 58, true},  {2, 58, false}};
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        readingsForLineCount(s.lines);
        const int resizesBefore = widget().resizes;
        const int resizeCallsBefore = widget().resizeCalls;
        const int invalidationsBefore = widget().invalidations;

        updateTrayAndWidget();

        EXPECT_EQ(widget().rect.height(), s.height);
        EXPECT_EQ(widget().rect.width(), kWidgetWidth);
        EXPECT_EQ(widget().rect.left, 100);
        EXPECT_EQ(widget().rect.top, 100);
        // Both counters move by one only when the line count changes. Left and top stay at 100, so
        // resizing keeps the widget's position.
        EXPECT_EQ(widget().resizeCalls - resizeCallsBefore, s.resized ? 1 : 0);
        EXPECT_EQ(widget().resizes - resizesBefore, s.resized ? 1 : 0);
        EXPECT_EQ(widget().invalidations - invalidationsBefore, 1);
    }
}

// Only the height is compared. With the width forced to 300 and the height already 36, no resize
// happens and 300 survives. The next height change restores kWidgetWidth along with the new
// height.
TEST_F(TrayRefreshTest, WidthIsNotComparedButSetWithTheHeight) {
    ASSERT_TRUE(plat::resizeWindow(g_widget, 300, 36));
    const int resizeCallsBefore = widget().resizeCalls;

    readingsForLineCount(1);  // 36: same height, other width
    updateTrayAndWidget();
    EXPECT_EQ(widget().resizeCalls, resizeCallsBefore);
    EXPECT_EQ(widget().rect.width(), 300);

    readingsForLineCount(2);
    updateTrayAndWidget();
    EXPECT_EQ(widget().resizeCalls, resizeCallsBefore + 1);
    EXPECT_EQ(widget().rect.width(), kWidgetWidth);
    EXPECT_EQ(widget().rect.height(), 58);
}

// With g_widget null, only the one tray call happens, and the old window sees no invalidation or
// resize and stays 80 tall. g_widget is put back before TearDown runs.
TEST_F(TrayRefreshTest, WithoutAWidgetOnlyTheTrayIsUpdated) {
    const plat::WindowHandle window = g_widget;
    g_widget = nullptr;
    const std::size_t callsBefore = sim::tray().calls.size();
    readingsForLineCount(4);

    updateTrayAndWidget();

    EXPECT_EQ(sim::tray().calls.size(), callsBefore + 1);
    EXPECT_EQ(sim::tray().calls.back().message, win::kNimModify);
    EXPECT_EQ(sim::window(window)->invalidations, 0);
    EXPECT_EQ(sim::window(window)->resizeCalls, 0);
    EXPECT_EQ(sim::window(window)->rect.height(), 80);
    g_widget = window;
}

TEST_F(TrayRefreshTest, TenThousandRefreshesLeaveOneIconAndNoOtherGdiObject) {
    const sim::GdiCounts gdiBefore = sim::liveGdiObjects();
    const int iconsBefore = sim::liveIcons();  // the start-up icon
    g_gpu = &s_gpuDevice;
    g_drives = {drive(0, L"NVMe", 41.0), drive(1, L"SATA", 38.0)};
    g_acpi = {{L"ACPI TZ00_0", 40.05}};

    for (int i = 0; i < 10000; ++i) {
        // This cycles through 20 to 159, crossing every colour band and the 150 edge where the
        // icon shows "--". Afterwards only the start-up icon count remains and no GDI object has
        // built up, so each refresh frees what it replaced.
        g_gpuTemp = 20.0 + (i % 140);  // every band, and past the window
        updateTrayAndWidget();
    }

    EXPECT_EQ(sim::liveIcons(), iconsBefore);
    EXPECT_NE(sim::icon(trayPicture()), nullptr);
    EXPECT_EQ(sim::tray().entry.icon, trayPicture());
    const sim::GdiCounts gdiAfter = sim::liveGdiObjects();
    EXPECT_EQ(gdiAfter.brushes, gdiBefore.brushes);
    EXPECT_EQ(gdiAfter.fonts, gdiBefore.fonts);
    EXPECT_EQ(gdiAfter.bitmaps, gdiBefore.bitmaps);
    EXPECT_EQ(gdiAfter.dcs, gdiBefore.dcs);
    EXPECT_EQ(gdiAfter.total(), gdiBefore.total());
}

// A face the test can tell apart from any default font.
const plat::FontSpec kSharedFont{L"Shared UI", 17, 500, win::kDefaultCharset};

// The paint that follows a refresh, as the widget answers WM_PAINT.
class WidgetPaintTest : public TrayRefreshTest {
protected:
    void SetUp() override {
        TrayRefreshTest::SetUp();
        // The paint must draw with g_font, set here after the widget exists. expectFace checks the
        // face, height and weight against kSharedFont.
        g_font = plat::createFont(kSharedFont);
    }

    // The refresh sizes the widget to its lines; then the paint it asks for.
    const sim::PaintRecord& refreshAndPaint() {
        updateTrayAndWidget();
        paintWidget(g_widget);
        const sim::PaintRecord* paint = sim::lastPaint(g_widget);
        EXPECT_NE(paint, nullptr);
        // If no paint was recorded, the failure is reported and this empty record is returned
        // instead of dereferencing null; expectFace then fails on its fill count.
        static const sim::PaintRecord kNone;
        return paint ? *paint : kNone;
    }
};

struct Band {
    std::wstring text;
    plat::Rect rect;
    plat::Color color;
};

// Exactly one fill of 0x211A18 covers the whole client area, 176 wide and as tall as the lines.
// There is one text per band, and the record must show the font restored after drawing.
void expectFace(const sim::PaintRecord& paint, std::int32_t height, const std::vector<Band>& bands) {
    ASSERT_EQ(paint.fills.size(), 1u);
    EXPECT_EQ(paint.fills[0].rect, (plat::Rect{0, 0, 176, height}));
    EXPECT_EQ(paint.fills[0].color, 0x211A18u);
    ASSERT_EQ(paint.texts.size(), bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(i);
        const sim::TextOp& text = paint.texts[i];
        EXPECT_EQ(text.text, bands[i].text);
        EXPECT_EQ(text.rect, bands[i].rect);
        EXPECT_EQ(text.color, bands[i].color);
        // One line, vertically centred, left-aligned; no box behind the glyphs.
        EXPECT_EQ(text.flags, 0x24u);
        EXPECT_TRUE(text.transparent);
        EXPECT_EQ(text.font.face, kSharedFont.face);
        EXPECT_EQ(text.font.height, kSharedFont.height);
        EXPECT_EQ(text.font.weight, kSharedFont.weight);
    }
    EXPECT_TRUE(paint.fontRestored);
}

TEST_F(WidgetPaintTest, FallbackLineSitsInTheFirstBandOfA36PixelWidget) {
    expectFace(refreshAndPaint(), 36, {{L"温度取得なし", {12, 7, 168, 29}, 0xC8C8C8}});
}

// Band tops fall at 7 + 22 per line: 7, 29, 51, 73, and the last ends at 95, 7 short of 102. The
// colours come from the readings' bands: 91 is 0x6E78FF, 78 is 0x64BEFF, 40 is 0xF5EEEB, and no
// reading is 0xC8C8C8.
TEST_F(WidgetPaintTest, FourLinesFillBandsDownTo95EachInItsOwnColour) {
    g_gpu = &s_gpuDevice;
    g_gpuTemp = 91.0;                                                     // soft red
    g_drives = {drive(0, L"NVMe", kNoReading), drive(1, L"SATA", 78.0)};  // grey, orange
    g_acpi = {{L"ACPI TZ00_0", 40.05}};                                   // near-white
    expectFace(refreshAndPaint(), 102,
               {{L"GPU   91\u2103", {12, 7, 168, 29}, 0x6E78FF},
                {L"NVMe  --\u2103", {12, 29, 168, 51}, 0xC8C8C8},
                {L"SSD  78\u2103", {12, 51, 168, 73}, 0x64BEFF},
                {L"MB    40\u2103", {12, 73, 168, 95}, 0xF5EEEB}});
}

// A second paint with no refresh between draws the same text in the same rect, so the lines
// persist between paints.
TEST_F(WidgetPaintTest, UncoveringRepaintsTheLinesOfTheLastRefresh) {
    g_acpi = {{L"ACPI TZ00_0", 45.05}};
    const std::vector<sim::TextOp> first = refreshAndPaint().texts;
    paintWidget(g_widget);  // the platform asks again; no refresh in between
    const sim::PaintRecord* again = sim::lastPaint(g_widget);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->texts.size(), first.size());
    EXPECT_EQ(again->texts[0].text, L"MB    45\u2103");
    EXPECT_EQ(again->texts[0].text, first[0].text);
    EXPECT_EQ(again->texts[0].rect, first[0].rect);
}

// Left is 12, right is the client width minus 8, top is 7 + 22 times the index, and each band is
// 22 tall: index 1 at width 300 gives {12, 29, 292, 51}.
TEST(WidgetLineBand, FollowsTheClientWidth) {
    EXPECT_EQ(widgetLineBand(0, 176), (plat::Rect{12, 7, 168, 29}));
    EXPECT_EQ(widgetLineBand(3, 176), (plat::Rect{12, 73, 168, 95}));
    EXPECT_EQ(widgetLineBand(1, 300), (plat::Rect{12, 29, 292, 51}));
}

}  // namespace
