// Ending the program through its Exit command, shown or hidden, and starting
// it again.
#include "e2e_fixture.h"
#include "test_registry.h"
#include "tray_area.h"
#include "wait_until.h"

namespace e2e {
namespace {

class ExitE2e : public E2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitE2e, ExitCommandRemovesTrayEntryShutsDownAndFreesTheInstance) {
    const bool shown = GetParam();
    installFakeNvml();
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"ShowWidget", shown ? 1 : 0));
    {
        AppProcess app;
        HWND widget = startApp(app);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(waitForTrayEntry(widget));
        EXPECT_TRUE(instanceMutexExists());

        ASSERT_TRUE(app.postExitCommand(widget));
        DWORD exitCode = 1;
        ASSERT_TRUE(app.waitForExit(kExitTimeoutMs, exitCode)) << "the program does not end on command 106";
        EXPECT_EQ(exitCode, 0u);
        // Wine's shell also drops the entries of a destroyed owner window by
        // itself, so this shows that the entry is gone, not who removed it.
        EXPECT_FALSE(trayEntryExists(widget)) << "the tray entry outlived the program";
        EXPECT_TRUE(waitForNoTrayIcon(L"tray-after-exit")) << "the tray still draws the icon";
        EXPECT_FALSE(instanceMutexExists());
        EXPECT_EQ(countWidgetWindows(), 0);
        EXPECT_EQ(readUserDword(kTestKey, kShutdownCallsValue), std::optional<std::uint32_t>(1))
            << "the GPU library was not shut down exactly once";
    }

    AppProcess again;
    HWND widget = startApp(again);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(waitForTrayEntry(widget));
}

INSTANTIATE_TEST_SUITE_P(Widget, ExitE2e, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& shown) {
    return std::string(shown.param ? "Shown" : "Hidden");
});

}  // namespace
}  // namespace e2e
