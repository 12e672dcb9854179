// The widget under the mouse and the window manager: dragging and the stored
// position, closing to hidden, the double-click report, and destruction.
#include <gtest/gtest.h>

#include <optional>

#include "app/settings.h"
#include "tests/support/running_app.h"
#include "tests/support/simulated_report.h"

namespace {

using plat::RegRoot;
using running_app::RunningAppTest;
using running_app::widget;

// Reads the stored value as an unsigned DWORD and reinterprets it as signed, so a place left of or
// above the primary screen compares as negative; an absent value gives no coordinate.
std::optional<std::int32_t> storedCoordinate(const wchar_t* name) {
    const auto value = sim::registryDword(RegRoot::CurrentUser, kSettingsKey, name);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

using WidgetBehaviourTest = RunningAppTest;

// Each press starts from where the last one left the widget, so the expected places add up:
// 300,500 plus 120,-80 gives 420,420, and plus -1500,-460 gives -1080,-40.
TEST_F(WidgetBehaviourTest, EveryLeftPressStoresWhereTheWidgetEndedUp) {
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingX, 300);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingY, 500);
    struct Press {
        const char* what;
        plat::Point drag;
        plat::Point expected;
    };
    const Press presses[] = {
        {"a click without moving", {0, 0}, {300, 500}},
        {"a drag", {120, -80}, {420, 420}},
        {"a drag onto a screen left of and above the primary", {-1500, -460}, {-1080, -40}},
        {"another click", {0, 0}, {-1080, -40}},
    };
    run([&] {
        // Taken once before any press, so every press is compared against the widget's starting
        // width.
        const plat::Rect start = sim::window(widget())->rect;
        for (const Press& press : presses) {
            SCOPED_TRACE(press.what);
            // Cleared, so that a click without movement must write them again.
            sim::deleteRegistryValue(RegRoot::CurrentUser, kSettingsKey, kSettingX);
            sim::deleteRegistryValue(RegRoot::CurrentUser, kSettingsKey, kSettingY);
            // The simulated drag moves the widget by this offset while the button-down is handled;
            // zero makes the press a plain click.
            sim::setDragOffset(press.drag.x, press.drag.y);
            // The lParam packs the cursor position as 5 in the low word and 5 in the high word.
            EXPECT_EQ(send(win::kWmLButtonDown, 1, 0x00050005), 0);
            const plat::Rect& rect = sim::window(widget())->rect;
            EXPECT_EQ((plat::Point{rect.left, rect.top}), press.expected);
            EXPECT_EQ(rect.width(), start.width()) << "a drag does not resize";
            EXPECT_EQ(storedCoordinate(kSettingX), press.expected.x);
            EXPECT_EQ(storedCoordinate(kSettingY), press.expected.y);
        }
    });
    // The stored place is where the next run starts.
    resetShellState();
    // The left monitor spans -1280 to 0 and -200 to 824, so the stored -1080,-40 lies on a screen
    // and the next run starts there.
    sim::setMonitors({plat::Rect{-1280, -200, 0, 824}, plat::Rect{0, 0, 1920, 1080}});
    run([&] {
        const plat::Rect& rect = sim::window(widget())->rect;
        EXPECT_EQ((plat::Point{rect.left, rect.top}), (plat::Point{-1080, -40}));
    });
}

// A close request must only hide the widget: the window survives, the tray entry stays and no quit
// is posted.
TEST_F(WidgetBehaviourTest, CloseRequestHidesAndStoresHiddenButKeepsTheProgram) {
    run([&] {
        EXPECT_EQ(send(win::kWmClose), 0);
        const sim::Window& w = *sim::window(widget());
        EXPECT_FALSE(w.destroyed);
        EXPECT_FALSE(w.visible);
        EXPECT_FALSE(g_showWidget);
        EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 0u);
        EXPECT_TRUE(sim::tray().exists);
        EXPECT_FALSE(sim::quitPosted());

        // A closed widget comes back from the tray.
        trayEvent(win::kWmLButtonDblClk);
        // The reference from before stays usable because the close did not destroy the window.
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 1u);
    });
}

TEST_F(WidgetBehaviourTest, CloseRequestHidesEvenWhenTheSettingCannotBeStored) {
    sim::denyRegistryWrites(RegRoot::CurrentUser, kSettingsKey, true);
    run([&] {
        send(win::kWmClose);
        EXPECT_FALSE(sim::window(widget())->visible);
        EXPECT_FALSE(g_showWidget);
        // The denied write leaves the settings key uncreated, yet the widget is hidden in memory
        // all the same.
        EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey));
    });
}

TEST_F(WidgetBehaviourTest, DoubleClickOpensTheTemperatureReportOnceAndLeavesTheWidgetInPlace) {
    run([&] {
        const plat::Rect widgetRect = sim::window(widget())->rect;
        EXPECT_EQ(send(win::kWmLButtonDblClk, 1, 0x00050005), 0);
        const auto reports = sim::windowsOfClass(kReportClass);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(sim::window(reports[0])->title, L"温度の詳細");
        EXPECT_TRUE(sim::window(reports[0])->visible);
        EXPECT_TRUE(simulated_report::showsTemperatures());

        // Behind the widget meanwhile, then double-clicked again: the same
        // window comes to the front.
        plat::setForegroundWindow(widget());
        send(win::kWmLButtonDblClk, 1, 0x00050005);
        // The same handle list, not a longer one, shows that the second double-click reused the
        // open report.
        EXPECT_EQ(sim::windowsOfClass(kReportClass), reports);
        EXPECT_TRUE(sim::window(reports[0])->foreground);
        EXPECT_EQ(sim::window(widget())->rect, widgetRect);
        EXPECT_TRUE(sim::window(widget())->visible);
    });
}

TEST_F(WidgetBehaviourTest, ExitWhileHiddenRemovesTheTrayEntryAndEndsTheRun) {
    // With the setting stored as 0, the widget starts hidden, so the menu opened here comes from a
    // hidden widget.
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, 0);
    plat::WindowHandle destroyed = nullptr;
    const int code = run([&] {
        // Kept here because g_widget is cleared once the run ends, as checked below.
        destroyed = widget();
        ASSERT_FALSE(sim::window(destroyed)->visible);
        ASSERT_TRUE(sim::tray().exists);
        sim::setMenuChoice(kCommandExit);
        send(win::kWmRButtonUp);
        // The exit command leads to messages posted rather than sent, so they must be pumped
        // before the window is destroyed.
        sim::pumpMessages();
        EXPECT_TRUE(sim::window(destroyed)->destroyed);
        EXPECT_FALSE(sim::tray().exists);
        EXPECT_EQ(sim::tray().calls.back().message, win::kNimDelete);
        // The last tray call names the widget's handle, so the removed entry is the one that
        // window added.
        EXPECT_EQ(sim::tray().calls.back().entry.window, destroyed);
        EXPECT_TRUE(sim::quitPosted());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_widget, nullptr);
}

}  // namespace
