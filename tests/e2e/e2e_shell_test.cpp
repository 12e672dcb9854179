// The shell as the user drives it: the tray icon's double-click and context
// menu, the menu's commands, closing the widget and dragging it.
#include <optional>
#include <vector>

#include "e2e_fixture.h"
#include "test_registry.h"
#include "tray_area.h"
#include "wait_until.h"

namespace e2e {
namespace {

constexpr UINT kTrayCallback = WM_APP + 1;
constexpr WPARAM kTopMostCommand = 103;
// The class of the system's pop-up menu windows.
constexpr wchar_t kPopupMenuClass[] = L"#32768";

// Long enough for a second request for the menu, posted with the first, to
// have been handled: more than one tick of the program.
constexpr DWORD kSecondMenuWaitMs = 1500;

// The program's open pop-up menus. Menus live per process under Wine, so
// they are looked at from outside, as windows of the menu class.
std::vector<HWND> openMenusOf(const AppProcess& app) {
    std::vector<HWND> menus = app.windows(kPopupMenuClass);
    std::erase_if(menus, [](HWND menu) { return !IsWindowVisible(menu); });
    return menus;
}

// The program's open pop-up menu, if any.
HWND openMenuOf(const AppProcess& app) {
    const std::vector<HWND> menus = openMenusOf(app);
    return menus.empty() ? nullptr : menus.front();
}

HWND waitForMenu(const AppProcess& app) {
    HWND menu = nullptr;
    waitUntil([&] { return (menu = openMenuOf(app)) != nullptr; }, kTickTimeoutMs);
    return menu;
}

std::optional<std::uint32_t> stored(const wchar_t* name) { return readUserDword(kSettingsKey, name); }

bool waitForStored(const wchar_t* name, std::uint32_t value) {
    return waitUntil([&] { return stored(name) == std::optional<std::uint32_t>(value); }, kTickTimeoutMs);
}

bool waitForVisible(HWND widget, bool visible) {
    return waitUntil([&] { return (IsWindowVisible(widget) != FALSE) == visible; }, kTickTimeoutMs);
}

// Real mouse input at a screen point, as the user's hand would give it.
bool mouseAt(POINT at, DWORD buttonFlags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Normalised so that (n * screen size) >> 16 gives the point back exactly.
    const auto normalised = [](LONG value, int size) { return static_cast<LONG>((value * 65536LL + size - 1) / size); };
    input.mi.dx = normalised(at.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = normalised(at.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlags;
    const bool sent = SendInput(1, &input, sizeof input) == 1;
    Sleep(50);
    return sent;
}

using ShellE2e = E2eTest;

TEST_F(ShellE2e, TrayDoubleClickHidesAndShowsTheWidgetAndStoresIt) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(IsWindowVisible(widget));

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown again" : "hidden");
        ASSERT_TRUE(PostMessageW(widget, kTrayCallback, 0, MAKELPARAM(WM_LBUTTONDBLCLK, kTrayId)));
        EXPECT_TRUE(waitForVisible(widget, shown));
        EXPECT_TRUE(waitForStored(L"ShowWidget", shown ? 1 : 0)) << "ShowWidget not stored";
    }
    EXPECT_TRUE(trayEntryExists(widget));
}

TEST_F(ShellE2e, CloseRequestHidesTheWidgetAndKeepsTheProgram) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    ASSERT_TRUE(PostMessageW(widget, WM_CLOSE, 0, 0));
    EXPECT_TRUE(waitForVisible(widget, false));
    EXPECT_TRUE(waitForStored(L"ShowWidget", 0));
    EXPECT_TRUE(IsWindow(widget)) << "the widget was destroyed";
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(trayEntryExists(widget));
}

TEST_F(ShellE2e, AlwaysOnTopCommandTogglesTheTopmostBandInPlace) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const RECT before = widgetFacts(widget).rect;
    ASSERT_EQ(widgetFacts(widget).exStyle & WS_EX_TOPMOST, WS_EX_TOPMOST);

    for (const bool topmost : {false, true}) {
        SCOPED_TRACE(topmost ? "on again" : "off");
        ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kTopMostCommand, 0));
        EXPECT_TRUE(
            waitUntil([&] { return ((widgetFacts(widget).exStyle & WS_EX_TOPMOST) != 0) == topmost; }, kTickTimeoutMs));
        EXPECT_TRUE(waitForStored(L"TopMost", topmost ? 1 : 0));
        const RECT now = widgetFacts(widget).rect;
        EXPECT_EQ(now.left, before.left);
        EXPECT_EQ(now.top, before.top);
        EXPECT_EQ(now.right - now.left, before.right - before.left);
    }
}

TEST_F(ShellE2e, TrayRightClickOpensThePopupMenuAtThePointer) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(SetCursorPos(300, 200));

    // A version-4 entry asks for its menu with WM_CONTEXTMENU, sent by a
    // right-click and by the menu key alike.
    for (const WORD code : {WORD{WM_CONTEXTMENU}}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(PostMessageW(widget, kTrayCallback, 0, MAKELPARAM(code, kTrayId)));
        HWND menu = waitForMenu(app);
        ASSERT_NE(menu, nullptr) << "no pop-up menu window appeared";
        RECT at{};
        GetWindowRect(menu, &at);
        EXPECT_EQ(at.left, 300);
        EXPECT_EQ(at.top, 200);
        // The timer goes on inside the menu's loop: the program answers.
        EXPECT_TRUE(trayEntryExists(widget));

        // Cancel mode ends the menu's loop without a command.
        ASSERT_TRUE(PostMessageW(widget, WM_CANCELMODE, 0, 0));
        EXPECT_TRUE(waitUntil([&] { return openMenuOf(app) == nullptr; }, kTickTimeoutMs)) << "the menu stays open";
    }
    EXPECT_TRUE(IsWindowVisible(widget));
    EXPECT_EQ(stored(L"ShowWidget"), std::nullopt) << "dismissing the menu ran a command";
}

// A right-click on a version-4 entry arrives as WM_RBUTTONUP and then, at
// once, WM_CONTEXTMENU. A second menu opened by the second event would show
// beside the first, or come back after the first was dismissed.
TEST_F(ShellE2e, OneTrayRightClickOpensOneMenuAndNoneIsLeftOnceItIsDismissed) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    ASSERT_TRUE(PostMessageW(widget, kTrayCallback, 0, MAKELPARAM(WM_RBUTTONUP, kTrayId)));
    ASSERT_TRUE(PostMessageW(widget, kTrayCallback, 0, MAKELPARAM(WM_CONTEXTMENU, kTrayId)));
    ASSERT_NE(waitForMenu(app), nullptr) << "the right-click opened no menu";
    EXPECT_FALSE(waitUntil([&] { return openMenusOf(app).size() > 1; }, kSecondMenuWaitMs))
        << openMenusOf(app).size() << " menus open at once";

    ASSERT_TRUE(PostMessageW(widget, WM_CANCELMODE, 0, 0));
    EXPECT_TRUE(waitUntil([&] { return openMenusOf(app).empty(); }, kTickTimeoutMs)) << "the menu stays open";
    EXPECT_FALSE(waitUntil([&] { return !openMenusOf(app).empty(); }, kSecondMenuWaitMs))
        << "a menu opened again after the first was dismissed";
    EXPECT_TRUE(IsWindowVisible(widget));
    EXPECT_EQ(stored(L"ShowWidget"), std::nullopt) << "dismissing the menu ran a command";
}

// A shell that restarts has dropped every entry when it posts "TaskbarCreated"
// to the top-level windows. Played from outside: the program's entry deleted
// as the ending shell would, then the announcement sent. It is sent, not
// posted, so the entry must be back when the send returns: the ticks alone
// would need one to find it gone and another to add it.
TEST_F(ShellE2e, TheTrayEntryIsBackAsSoonAsARestartedShellAnnouncesItself) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    ASSERT_TRUE(waitForTrayIconColour(kIconCool, L"tray-before-restart"));

    ASSERT_TRUE(removeTrayEntry(widget));
    const bool goneAfterDelete = !trayEntryExists(widget);
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(widget, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, kTickTimeoutMs, &answer), 0)
        << "the program did not answer";
    EXPECT_TRUE(trayEntryExists(widget)) << "not added again on the announcement";
    EXPECT_TRUE(goneAfterDelete) << "the ticks had already added it again while it was being deleted";

    // It shows, and the program goes on modifying it rather than adding more.
    EXPECT_TRUE(waitForTrayIconColour(kIconCool, L"tray-after-restart"));
    Sleep(1500);
    EXPECT_TRUE(trayEntryExists(widget));

    // A shell whose announcement never comes: the next tick finds the entry
    // gone, and the one after adds it again.
    ASSERT_TRUE(removeTrayEntry(widget));
    EXPECT_TRUE(waitUntil([&] { return trayEntryExists(widget); }, kTickTimeoutMs)) << "not added again by the ticks";
    EXPECT_TRUE(waitForTrayIconColour(kIconCool, L"tray-after-ticks"));
    EXPECT_TRUE(app.running());
}

// The menu's order as the keyboard walks it: two reports, a separator (skipped),
// then "常に最前面" and "ウィジェット表示".
TEST_F(ShellE2e, ChoosingWidgetDisplayFromTheMenuHidesTheWidget) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    ASSERT_TRUE(PostMessageW(widget, WM_RBUTTONUP, 0, MAKELPARAM(20, 20)));
    HWND menu = waitForMenu(app);
    ASSERT_NE(menu, nullptr) << "the widget's right-click opened no menu";
    for (int step = 0; step < 4; ++step) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);

    EXPECT_TRUE(waitUntil([&] { return openMenuOf(app) == nullptr; }, kTickTimeoutMs));
    EXPECT_TRUE(waitForVisible(widget, false)) << "the fourth item did not hide the widget";
    EXPECT_TRUE(waitForStored(L"ShowWidget", 0));
    EXPECT_EQ(stored(L"TopMost"), std::nullopt) << "the third item ran instead";
}

TEST_F(ShellE2e, DraggingTheWidgetMovesItAndStoresTheNewPlace) {
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"X", 400));
    ASSERT_TRUE(writeUserDword(kSettingsKey, L"Y", 300));
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const RECT before = widgetFacts(widget).rect;
    ASSERT_EQ(before.left, 400);

    const POINT grab{before.left + 60, before.top + 15};
    ASSERT_TRUE(mouseAt(grab, 0));
    ASSERT_TRUE(mouseAt(grab, MOUSEEVENTF_LEFTDOWN));
    for (int step = 1; step <= 5; ++step) mouseAt(POINT{grab.x - 30 * step, grab.y + 20 * step}, 0);
    ASSERT_TRUE(mouseAt(POINT{grab.x - 150, grab.y + 100}, MOUSEEVENTF_LEFTUP));

    EXPECT_TRUE(waitForStored(L"X", 250)) << "X " << stored(L"X").value_or(0);
    EXPECT_TRUE(waitForStored(L"Y", 400)) << "Y " << stored(L"Y").value_or(0);
    const RECT after = widgetFacts(widget).rect;
    EXPECT_EQ(after.left, 250);
    EXPECT_EQ(after.top, 400);

    // A click without moving stores the same place again.
    ASSERT_TRUE(deleteUserKey(kSettingsKey));
    const POINT click{after.left + 60, after.top + 15};
    ASSERT_TRUE(mouseAt(click, MOUSEEVENTF_LEFTDOWN));
    ASSERT_TRUE(mouseAt(click, MOUSEEVENTF_LEFTUP));
    EXPECT_TRUE(waitForStored(L"X", 250));
    EXPECT_TRUE(waitForStored(L"Y", 400));
}

}  // namespace
}  // namespace e2e
