// The running program follows the machine under it: a widget left off every
// monitor comes back within reach on a display change, and while the session
// is locked the GPU library is not called at all.
#include <cstdint>
#include <optional>

#include "e2e_fixture.h"
#include "test_registry.h"
#include "wait_until.h"

namespace e2e {
namespace {

using MachineChangesE2e = E2eTest;

POINT placeOf(HWND widget) {
    const RECT r = widgetFacts(widget).rect;
    return POINT{r.left, r.top};
}

bool at(HWND widget, POINT place) {
    const POINT now = placeOf(widget);
    return now.x == place.x && now.y == place.y;
}

// Moved behind the program's back, as a monitor that is unplugged or changes
// its mode leaves a window.
void moveTo(HWND widget, POINT place) {
    SetWindowPos(widget, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<std::uint32_t> storedX() { return readUserDword(kSettingsKey, L"X"); }
std::optional<std::uint32_t> storedY() { return readUserDword(kSettingsKey, L"Y"); }

TEST_F(MachineChangesE2e, ADisplayChangeBringsTheWidgetBackWithinReachAndKeepsTheStoredPlace) {
    constexpr POINT kStored{300, 400};
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"X", kStored.x));
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"Y", kStored.y));
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(at(widget, kStored));

    const POINT fallback{GetSystemMetrics(SM_CXSCREEN) - 200, 40};
    const int desktopRight = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const POINT offEveryMonitor{desktopRight + 3000, 5000};
    moveTo(widget, offEveryMonitor);
    ASSERT_TRUE(at(widget, offEveryMonitor)) << "the test could not move the widget";
    const LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SendMessageW(widget, WM_DISPLAYCHANGE, 32, size);
    EXPECT_TRUE(at(widget, fallback)) << "at " << placeOf(widget).x << ", " << placeOf(widget).y;
    EXPECT_TRUE(widgetFacts(widget).visible);
    EXPECT_EQ(storedX(), static_cast<std::uint32_t>(kStored.x));
    EXPECT_EQ(storedY(), static_cast<std::uint32_t>(kStored.y));

    // A changed work area: a widget with most of it still showing stays, one
    // of which only a sliver shows comes back. The primary's work area is the
    // one the fallback place lies in.
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const POINT mostShowing{work.right - 100, 400};
    moveTo(widget, mostShowing);
    SendMessageW(widget, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(at(widget, mostShowing));
    const POINT sliver{work.right - 20, 400};
    moveTo(widget, sliver);
    SendMessageW(widget, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(at(widget, fallback)) << "at " << placeOf(widget).x << ", " << placeOf(widget).y;
    EXPECT_EQ(storedX(), static_cast<std::uint32_t>(kStored.x));
    EXPECT_EQ(storedY(), static_cast<std::uint32_t>(kStored.y));
    EXPECT_TRUE(app.running());
}

std::uint32_t temperatureCalls() { return readUserDword(kTestKey, kTemperatureCallsValue).value_or(0); }

void sessionChange(HWND widget, WPARAM event) {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    SendMessageW(widget, WM_WTSSESSION_CHANGE, event, static_cast<LPARAM>(session));
}

TEST_F(MachineChangesE2e, WhileLockedTheGpuLibraryIsNotCalledAndTheUnlockCallsItAtOnce) {
    installFakeNvml();
    setGpuTemp(50);
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const std::uint32_t atStart = temperatureCalls();
    ASSERT_TRUE(waitUntil([&] { return temperatureCalls() >= atStart + 2; }, kTickTimeoutMs))
        << "the ticks do not read the GPU";
    ASSERT_TRUE(waitForTrayIconColour(kIconCool, L"tray-before-lock"));

    // The message is handled before the send returns: from here on no tick
    // may call the library.
    sessionChange(widget, WTS_SESSION_LOCK);
    const std::uint32_t locked = temperatureCalls();
    setGpuTemp(90);
    Sleep(3500);
    EXPECT_EQ(temperatureCalls(), locked) << "the library was called while the session was locked";
    EXPECT_TRUE(waitForTrayIconColour(kIconCool, L"tray-while-locked")) << "the tray changed while locked";

    sessionChange(widget, WTS_SESSION_UNLOCK);
    const std::uint32_t unlocked = temperatureCalls();
    EXPECT_GE(unlocked, locked + 1) << "the unlock did not read the GPU at once";
    EXPECT_LE(unlocked, locked + 2);
    EXPECT_TRUE(waitForTrayIconColour(kIconHot, L"tray-after-unlock")) << "the unlock's reading is not shown";
    EXPECT_TRUE(waitUntil([&] { return temperatureCalls() >= unlocked + 2; }, kTickTimeoutMs))
        << "the ticks did not go on after the unlock";
    EXPECT_TRUE(app.running());
}

}  // namespace
}  // namespace e2e
