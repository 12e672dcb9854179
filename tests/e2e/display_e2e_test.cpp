// What the user sees: the widget's GPU line and the tray icon following the
// GPU temperature, the fallback without a GPU, and a hidden widget whose
// tray icon goes on changing.
#include <vector>

#include "e2e_fixture.h"
#include "test_registry.h"
#include "tray_area.h"
#include "wait_until.h"

namespace e2e {
namespace {

using DisplayE2e = E2eTest;

// The first line's band inside the widget: from 12 pixels in to 8 before the
// right edge, 22 pixels tall from 7 down.
RECT firstLineBand(const Capture& widget) { return RECT{12, 7, widget.width() - 8, 29}; }

// Enough pixels of exactly the text colour to tell a drawn line from stray
// antialiased edges.
constexpr int kMinTextPixels = 3;

struct TemperatureStep {
    std::uint32_t gpuTemp;
    COLORREF iconBackground;
    COLORREF lineColour;
};

TEST_F(DisplayE2e, GpuLineAndTrayIconFollowTheTemperature) {
    installFakeNvml();
    setGpuTemp(50);
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    // Each band once, and back down again: the icon's background and the GPU
    // line's colour change with the reading on the next tick.
    const TemperatureStep steps[] = {
        {50, kIconCool, kTextNormal},
        {80, kIconWarm, kTextWarm},
        {90, kIconHot, kTextHot},
        {60, kIconCool, kTextNormal},
    };
    std::vector<std::vector<std::uint32_t>> icons;
    for (const TemperatureStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "GpuTemp " << step.gpuTemp);
        setGpuTemp(step.gpuTemp);
        const std::wstring tag = std::to_wstring(step.gpuTemp);
        icons.emplace_back();
        EXPECT_TRUE(waitForTrayIconColour(step.iconBackground, L"tray-" + tag, &icons.back()))
            << "the tray icon does not show the temperature's colour";

        Capture shot;
        const bool lineShown = waitUntil(
            [&] {
                shot = captureWidget(widget, L"widget-" + tag);
                return shot.count(step.lineColour, firstLineBand(shot)) >= kMinTextPixels;
            },
            kTickTimeoutMs, 200);
        EXPECT_TRUE(lineShown) << "the first widget line is not drawn in the temperature's colour";
        EXPECT_GT(shot.count(kWidgetBackground), shot.width() * shot.height() / 2)
            << "the widget background is not RGB(24,26,33)";
    }
    EXPECT_TRUE(waitForTrayEntry(widget));
    EXPECT_EQ(readUserDword(kTestKey, kInitCallsValue), std::optional<std::uint32_t>(1));
}

// Without the library there is no GPU line; the same machine with the library
// shows one more line, at the top, with the reading. (Wine offers a drive
// without a temperature, so the no-GPU widget is not always the single
// "no readings" line.)
TEST_F(DisplayE2e, GpuLineAppearsOnlyWithTheGpuLibrary) {
    int linesWithoutGpu = 0;
    {
        AppProcess app;
        HWND widget = startApp(app);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(waitForTrayEntry(widget)) << "start-up did not complete without the GPU library";
        // The first paint comes from the message loop, after the first refresh
        // has sized the widget to its lines.
        Capture shot;
        EXPECT_TRUE(waitUntil(
            [&] {
                shot = captureWidget(widget, L"widget-without-gpu");
                return shot.count(kTextMissing, firstLineBand(shot)) >= kMinTextPixels;
            },
            kTickTimeoutMs, 200))
            << "the first line is not a grey line without a reading";
        const int height = widgetFacts(widget).height();
        ASSERT_EQ((height - 14) % 22, 0) << "height " << height;
        linesWithoutGpu = (height - 14) / 22;
        ASSERT_GE(linesWithoutGpu, 1);
        ASSERT_LE(linesWithoutGpu, 3) << "four lines leave no room to tell the GPU line apart";

        for (COLORREF reading : {kTextNormal, kTextWarm, kTextHot}) {
            EXPECT_EQ(shot.count(reading), 0) << "a line with a reading is drawn";
        }
        EXPECT_GT(shot.count(kWidgetBackground), shot.width() * shot.height() / 2);
        EXPECT_TRUE(waitForTrayIconColour(kIconCool, L"tray-without-gpu")) << "no no-reading tray icon";
    }

    installFakeNvml();
    setGpuTemp(50);
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(
        waitUntil([&] { return widgetFacts(widget).height() == widgetHeightFor(linesWithoutGpu + 1); }, kTickTimeoutMs))
        << "height " << widgetFacts(widget).height() << " with the GPU, " << linesWithoutGpu << " lines without";
    const Capture shot = captureWidget(widget, L"widget-with-gpu");
    EXPECT_GE(shot.count(kTextNormal, firstLineBand(shot)), kMinTextPixels) << "no GPU line at the top";
}

TEST_F(DisplayE2e, HiddenWidgetKeepsTrayEntryAndTicks) {
    installFakeNvml();
    setGpuTemp(50);
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"ShowWidget", 0));
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    EXPECT_FALSE(widgetFacts(widget).visible);
    EXPECT_TRUE(waitForTrayEntry(widget));
    EXPECT_TRUE(waitForTrayIconColour(kIconCool, L"tray-50"));
    setGpuTemp(90);
    EXPECT_TRUE(waitForTrayIconColour(kIconHot, L"tray-90")) << "the tray icon stopped following the reading";
    EXPECT_FALSE(widgetFacts(widget).visible);
}

}  // namespace
}  // namespace e2e
