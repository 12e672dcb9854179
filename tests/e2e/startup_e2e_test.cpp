// Starting the program: the single-instance guard and the widget window as
// the settings describe it.
#include <array>
#include <optional>

#include "e2e_fixture.h"
#include "test_registry.h"
#include "tray_area.h"
#include "wait_until.h"

namespace e2e {
namespace {

using StartupE2e = E2eTest;

std::array<std::optional<std::uint32_t>, 4> storedSettings() {
    std::array<std::optional<std::uint32_t>, 4> values;
    const wchar_t* names[] = {L"TopMost", L"ShowWidget", L"X", L"Y"};
    for (size_t i = 0; i < values.size(); ++i) values[i] = readUserDword(kSettingsKey, names[i]);
    return values;
}

bool heightFitsLineCount(int height) {
    for (int lines = 1; lines <= 4; ++lines) {
        if (height == widgetHeightFor(lines)) return true;
    }
    return false;
}

TEST_F(StartupE2e, SecondStartEndsAtOnceAndLeavesTheFirstAlone) {
    AppProcess first;
    HWND widget = startApp(first);
    ASSERT_NE(widget, nullptr);
    const auto settingsBefore = storedSettings();

    AppProcess second;
    ASSERT_EQ(second.start(), L"");
    DWORD exitCode = 1;
    ASSERT_TRUE(second.waitForExit(kExitTimeoutMs, exitCode)) << "the second copy keeps running";
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(countWidgetWindows(), 1);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(IsWindow(widget));
    EXPECT_TRUE(waitForTrayEntry(widget));
    EXPECT_EQ(storedSettings(), settingsBefore);
}

TEST_F(StartupE2e, WidgetIsTopmostBorderlessToolWindowSizedToItsLines) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    // The height follows the lines from the first refresh on.
    EXPECT_TRUE(waitUntil([&] { return heightFitsLineCount(widgetFacts(widget).height()); }, kTickTimeoutMs))
        << "height " << widgetFacts(widget).height();
    const WidgetFacts facts = widgetFacts(widget);
    EXPECT_EQ(facts.width(), kWidgetWidth);
    EXPECT_TRUE(facts.visible);
    EXPECT_EQ(static_cast<DWORD>(facts.style) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(facts.style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0);
    EXPECT_EQ(facts.exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_TRUE(waitForTrayEntry(widget));
}

TEST_F(StartupE2e, TopMostOffGivesAnOrdinaryToolWindow) {
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"TopMost", 0));
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    const WidgetFacts facts = widgetFacts(widget);
    EXPECT_EQ(facts.exStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(facts.exStyle & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_TRUE(facts.visible);
}

// Where the widget appears for a stored position.
enum class Placement {
    Nothing,         // no X/Y stored: the fallback position
    OnScreen,        // a stored point on the primary screen is used as it is
    LeftOfPrimary,   // a negative X on a monitor left of the primary when there is one, else off every screen
    OffEveryScreen,  // a stored point on no monitor falls back
    PartlyPastLeft,  // the widget reaches past the desktop's left edge, the rest on screen: kept
    PartlyPastTop,   // likewise past the top edge, as far as still counts
    Sliver,          // only a few columns on the right edge, which no one can grab: falls back
};

struct PositionCase {
    const char* name;
    Placement placement;
};

class WidgetPositionE2e : public E2eTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(WidgetPositionE2e, AppearsWhereTheSettingsPlaceIt) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const POINT fallback{screenWidth - 200, 40};
    const int virtualLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int virtualTop = GetSystemMetrics(SM_YVIRTUALSCREEN);

    std::optional<POINT> stored;
    POINT expected = fallback;
    switch (GetParam().placement) {
    case Placement::Nothing: break;
    case Placement::OnScreen:
        stored = POINT{300, 400};
        expected = *stored;
        break;
    case Placement::LeftOfPrimary:
        if (virtualLeft < 0) {
            stored = POINT{virtualLeft + 40, 300};
            expected = *stored;
        } else {
            stored = POINT{-5000, 300};
        }
        break;
    case Placement::OffEveryScreen:
        stored = POINT{GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) + 3000, 5000};
        break;
    case Placement::PartlyPastLeft:
        // 100 of the 176 pixels off the screen, the top-left corner too.
        stored = POINT{virtualLeft - 100, 300};
        expected = *stored;
        break;
    case Placement::PartlyPastTop:
        // 18 of the one-line widget's 36 rows above the screen: the most
        // that may be.
        stored = POINT{300, virtualTop - 18};
        expected = *stored;
        break;
    case Placement::Sliver:
        stored = POINT{GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 10, 300};
        break;
    }
    if (stored) {
        ASSERT_TRUE(writeUserDword(kSettingsKey, L"X", static_cast<std::uint32_t>(stored->x)));
        ASSERT_TRUE(writeUserDword(kSettingsKey, L"Y", static_cast<std::uint32_t>(stored->y)));
    }

    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const WidgetFacts facts = widgetFacts(widget);
    EXPECT_EQ(facts.rect.left, expected.x);
    EXPECT_EQ(facts.rect.top, expected.y);
    EXPECT_TRUE(facts.visible);
}

INSTANTIATE_TEST_SUITE_P(Settings, WidgetPositionE2e,
                         ::testing::Values(PositionCase{"NothingStored", Placement::Nothing},
                                           PositionCase{"OnScreen", Placement::OnScreen},
                                           PositionCase{"NegativeX", Placement::LeftOfPrimary},
                                           PositionCase{"OffEveryScreen", Placement::OffEveryScreen},
                                           PositionCase{"PartlyPastTheLeftEdge", Placement::PartlyPastLeft},
                                           PositionCase{"PartlyPastTheTopEdge", Placement::PartlyPastTop},
                                           PositionCase{"ASliverOnTheRightEdge", Placement::Sliver}),
                         [](const ::testing::TestParamInfo<PositionCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace e2e
