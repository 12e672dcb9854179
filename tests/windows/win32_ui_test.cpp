// The user-interface part of the Win32 layer against the real (Wine) system:
// window classes with the logic's procedures, child controls created during
// WM_CREATE, geometry, the message loop, the clipboard and the tray.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/device_notices.h"
#include "platform/menu.h"
#include "platform/session.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_icon.h"

namespace {

// Private message numbers above the application base; each class procedure answers kWhoAreYou with
// its own value (ParentProc 1, OtherProc 2), so a reply shows which procedure handled a message.
constexpr std::uint32_t kWhoAreYou = win::kWmApp + 40;
// ParentProc answers kRecord by appending its wParam to g_log.recorded, which makes the order of
// dispatch visible.
constexpr std::uint32_t kRecord = win::kWmApp + 41;

// What ParentProc has seen; the procedures are free functions with no per-window state, so they
// write here and the tests read it back.
struct ProcLog {
    plat::WindowHandle created = nullptr;
    plat::WindowHandle edit = nullptr;
    bool destroyed = false;
    std::vector<std::uintptr_t> recorded;
};
// Shared by every window of the parent class across tests; a test that checks it resets it before
// creating its window.
ProcLog g_log;

// A logic-style procedure whose WM_CREATE makes a child EDIT control, as the
// report window does.
std::intptr_t ParentProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    // Handles creation, destruction and the two private messages; everything else goes to the
    // default procedure so the window behaves normally.
    switch (message) {
    // WM_CREATE arrives while createWindow is still running, so the child is made before the
    // parent's handle is returned to the caller.
    case win::kWmCreate: {
        g_log.created = window;
        plat::WindowSpec edit;
        edit.exStyle = win::kWsExClientEdge;
        edit.className = L"EDIT";
        edit.style = win::kWsChild | win::kWsVisible | win::kWsVScroll | win::kEsMultiline | win::kEsReadOnly;
        edit.x = 10;
        edit.y = 10;
        edit.width = 100;
        edit.height = 40;
        edit.parent = window;
        // Control id 0: the test reaches the child through g_log.edit and never by id.
        edit.controlId = 0;
        edit.instance = plat::currentModule();
        g_log.edit = plat::createWindow(edit);
        // A -1 from WM_CREATE is the Win32 signal to abandon creation, so the parent is not
        // created when its child could not be made.
        return g_log.edit ? 0 : -1;
    }
    // Lets a test confirm that destroyWindow delivered WM_DESTROY to this procedure.
    case win::kWmDestroy: g_log.destroyed = true; return 0;
    case kWhoAreYou: return 1;
    case kRecord: g_log.recorded.push_back(wParam); return 0;
    default: return plat::defWindowProc(window, message, wParam, lParam);
    }
}

// A second procedure that differs only in its kWhoAreYou answer, used to tell the two classes'
// trampolines apart.
std::intptr_t OtherProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == kWhoAreYou) return 2;
    return plat::defWindowProc(window, message, wParam, lParam);
}

// Registers a class once per process; a second registration of the same name fails (see
// RegisteringAClassTwiceFails…), and several tests ask for the same class.
void registerOnce(const wchar_t* name, plat::WindowProc proc) {
    // Names already registered in this process; lives for the whole test run.
    static std::vector<std::wstring> registered;
    for (const auto& r : registered) {
        if (r == name) return;
    }
    plat::WindowClass wc;
    wc.name = name;
    // Every class registered here gets double-click messages.
    wc.style = win::kCsDblClks;
    wc.proc = proc;
    wc.instance = plat::currentModule();
    // System colour index plus one is the Win32 form for using a system colour as the class
    // background brush.
    wc.background = win::kColorBtnFace + 1;
    // On failure ASSERT_TRUE returns from this function before the name is recorded, so a later
    // call tries again.
    ASSERT_TRUE(plat::registerWindowClass(wc));
    registered.push_back(name);
}

// Every popup is a hidden tool window (no visible style) at (100,120), 176 by 80, so its window
// rect is {100,120,276,200}.
plat::WindowHandle makePopup(const wchar_t* className, const std::wstring& title) {
    plat::WindowSpec spec;
    spec.exStyle = win::kWsExToolWindow;
    spec.className = className;
    spec.title = title;
    spec.style = win::kWsPopup;
    spec.x = 100;
    spec.y = 120;
    spec.width = 176;
    spec.height = 80;
    spec.instance = plat::currentModule();
    return plat::createWindow(spec);
}

TEST(Windows, LogicProcsDriveCreationGeometryAndTheirOwnClassOnly) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    registerOnce(L"OndravelTestOther", &OtherProc);
    // Clears entries left by earlier tests before the new window's WM_CREATE writes to the log.
    g_log = ProcLog{};

    // A non-ASCII title checks that wide text survives the trip through the window.
    const std::wstring title = L"温度の詳細";
    plat::WindowHandle window = makePopup(L"OndravelTestParent", title);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_log.created, window);
    ASSERT_NE(g_log.edit, nullptr);
    // The EDIT control's parent must be the window that was being created.
    EXPECT_EQ(GetParent(reinterpret_cast<HWND>(g_log.edit)), reinterpret_cast<HWND>(window));
    EXPECT_EQ(plat::getWindowText(window), title);
    plat::setWindowText(g_log.edit, L"line 1\r\nline 2");
    EXPECT_EQ(plat::getWindowText(g_log.edit), L"line 1\r\nline 2");

    // Each class reaches its own procedure through its own trampoline.
    plat::WindowHandle other = makePopup(L"OndravelTestOther", L"other");
    ASSERT_NE(other, nullptr);
    // The same message gives 1 here and 2 below, so each class reached its own procedure.
    EXPECT_EQ(plat::sendMessage(window, kWhoAreYou, 0, 0), 1);
    EXPECT_EQ(plat::sendMessage(other, kWhoAreYou, 0, 0), 2);
    EXPECT_TRUE(plat::destroyWindow(other));

    plat::Rect rect;
    ASSERT_TRUE(plat::getWindowRect(window, rect));
    // 100 + 176 = 276 and 120 + 80 = 200.
    EXPECT_EQ(rect, (plat::Rect{100, 120, 276, 200}));
    // Resizing keeps the top-left corner: the height of 58 moves the bottom to 120 + 58 = 178.
    ASSERT_TRUE(plat::resizeWindow(window, 176, 58));
    ASSERT_TRUE(plat::getWindowRect(window, rect));
    EXPECT_EQ(rect, (plat::Rect{100, 120, 276, 178}));
    plat::Rect client;
    ASSERT_TRUE(plat::getClientRect(window, client));
    EXPECT_EQ(client, (plat::Rect{0, 0, 176, 58}));  // a popup without border: client = window size

    // A move keeps the size, and a place off every screen is taken as given.
    ASSERT_TRUE(plat::moveWindow(window, -30000, 250));
    ASSERT_TRUE(plat::getWindowRect(window, rect));
    // -30000 + 176 = -29824; the position is neither clamped nor moved onto a monitor.
    EXPECT_EQ(rect, (plat::Rect{-30000, 250, -30000 + 176, 250 + 58}));
    // Moved back so the window stands in its usual place again.
    ASSERT_TRUE(plat::moveWindow(window, 100, 120));

    // One work area per monitor, each within its monitor and the desktop; the
    // primary's is the one that holds the work area the system reports.
    std::vector<plat::Rect> areas;
    ASSERT_TRUE(plat::monitorWorkAreas(areas));
    // One work area is expected for each monitor the system counts.
    EXPECT_EQ(areas.size(), static_cast<std::size_t>(GetSystemMetrics(SM_CMONITORS)));
    // The virtual desktop as a rect: its origin plus its width and height.
    const plat::Rect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                             GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                             GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (const plat::Rect& area : areas) {
        EXPECT_GT(area.width(), 0);
        EXPECT_GT(area.height(), 0);
        EXPECT_GE(area.left, desktop.left);
        EXPECT_GE(area.top, desktop.top);
        EXPECT_LE(area.right, desktop.right);
        EXPECT_LE(area.bottom, desktop.bottom);
    }
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // The work area the system reports must equal one of the per-monitor areas exactly.
    EXPECT_NE(std::find(areas.begin(), areas.end(), plat::Rect{work.left, work.top, work.right, work.bottom}),
              areas.end());
    EXPECT_GT(plat::primaryScreenWidth(), 0);

    EXPECT_TRUE(plat::destroyWindow(window));
    // Destroying the parent delivered WM_DESTROY to ParentProc.
    EXPECT_TRUE(g_log.destroyed);
    // Destroying the parent took its child EDIT with it, so that handle no longer names a window.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(g_log.edit)));
}

// Into the topmost band and out again, shown and hidden: the window stays
// where it is and keeps its size.
TEST(Windows, TopmostAndVisibilityChangeInPlace) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"band");
    ASSERT_NE(window, nullptr);
    const HWND hwnd = reinterpret_cast<HWND>(window);
    // Reads the topmost bit from the extended style each time, so every check sees the window's
    // current state.
    const auto topmost = [&] { return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_FALSE(topmost());
    ASSERT_FALSE(IsWindowVisible(hwnd));

    // First on, then off; on each pass visibility and topmost state follow the flag, while the
    // rect stays at the popup's place and size.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        plat::setWindowVisible(window, on);
        EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, on);
        ASSERT_TRUE(plat::setWindowTopmost(window, on));
        EXPECT_EQ(topmost(), on);
        plat::Rect rect;
        ASSERT_TRUE(plat::getWindowRect(window, rect));
        EXPECT_EQ(rect, (plat::Rect{100, 120, 276, 200}));
    }
    EXPECT_TRUE(plat::destroyWindow(window));
    // Once the window is gone, both calls return false instead of acting on a stale handle.
    EXPECT_FALSE(plat::setWindowTopmost(window, false)) << "a destroyed window";
    EXPECT_FALSE(plat::resizeWindow(window, 10, 10));
}

TEST(Windows, RegisteringAClassTwiceFailsAndAnEmptyProcIsRefused) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowClass again;
    again.name = L"OndravelTestParent";
    again.proc = &OtherProc;
    again.instance = plat::currentModule();
    // Same name as a class already registered in this process, so the call must fail.
    EXPECT_FALSE(plat::registerWindowClass(again));
    // The failed registration must not have taken over the class's procedure.
    g_log = ProcLog{};
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"x");
    ASSERT_NE(window, nullptr);
    // The answer 1 shows the window still runs ParentProc, not the OtherProc offered a moment ago.
    EXPECT_EQ(plat::sendMessage(window, kWhoAreYou, 0, 0), 1);
    plat::destroyWindow(window);

    plat::WindowClass noProc;
    noProc.name = L"OndravelTestNoProc";
    noProc.instance = plat::currentModule();
    // A class with no procedure is refused.
    EXPECT_FALSE(plat::registerWindowClass(noProc));
}

TEST(Windows, MessageLoopDispatchesPostedMessagesThenReturnsTheQuitCode) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    g_log = ProcLog{};
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"loop");
    ASSERT_NE(window, nullptr);
    // Both are queued in order ahead of the quit message posted below.
    PostMessageW(reinterpret_cast<HWND>(window), kRecord, 7, 0);
    PostMessageW(reinterpret_cast<HWND>(window), kRecord, 8, 0);
    plat::postQuitMessage(42);
    // The loop dispatches 7, then 8, and only then reads WM_QUIT and returns its code, 42.
    EXPECT_EQ(plat::runMessageLoop(), 42);
    EXPECT_EQ(g_log.recorded, (std::vector<std::uintptr_t>{7, 8}));
    plat::destroyWindow(window);
}

// The shell's announcement: one number for the name in every process (the
// system's, case-insensitive), let through the window's filter.
TEST(Windows, ARegisteredMessageHasTheSystemsNumberAndPassesTheFilter) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    const std::uint32_t taskbarCreated = plat::registerWindowMessage(L"TaskbarCreated");
    // Registered message numbers lie in the range from 0xC000 upwards, apart from the fixed
    // messages.
    EXPECT_GE(taskbarCreated, 0xC000u);
    EXPECT_EQ(taskbarCreated, RegisterWindowMessageW(L"TaskbarCreated"));
    // Different case, same name, same number.
    EXPECT_EQ(plat::registerWindowMessage(L"taskbarcreated"), taskbarCreated);
    EXPECT_NE(plat::registerWindowMessage(L"OndravelTestOtherMessage"), taskbarCreated);

    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"filter");
    ASSERT_NE(window, nullptr);
    // For a live window, letting this message through the filter is expected to succeed.
    EXPECT_TRUE(plat::allowMessageFromLowerIntegrity(window, taskbarCreated));
    plat::destroyWindow(window);
}

// The widget's registrations for disk and session notices: made for a live
// window, ended before it goes. (Wine accepts both without delivering any.)
TEST(Windows, DiskAndSessionNoticesRegisterForALiveWindowOnly) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"notices");
    ASSERT_NE(window, nullptr);
    {
        plat::DeviceNotices disks = plat::startDiskNotices(window);
        EXPECT_TRUE(disks);
        plat::SessionNotices session = plat::startSessionNotices(window);
        EXPECT_TRUE(session);
        // The session registration keeps the window it was made for.
        EXPECT_EQ(session.get(), window);
    }
    plat::destroyWindow(window);
    // Registering for a window that no longer exists gives an empty result.
    EXPECT_FALSE(plat::startDiskNotices(window)) << "a destroyed window";
}

// Closes whatever menu is being tracked; the menu's own loop dispatches the
// thread timer that calls it.
VOID CALLBACK closeTrackedMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    // Killed first so the thread timer fires only once; EndMenu then closes the menu with no item
    // chosen.
    KillTimer(nullptr, timer);
    EndMenu();
}

// A right-click at a screen point, as the user's hand would give it.
void rightClickAt(POINT at) {
    // The cursor is moved first because the inputs carry no position: with no move flag, the click
    // lands where the cursor is.
    SetCursorPos(at.x, at.y);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

// Stays at (-1,-1) unless rightClickFirstItem finds the menu window.
POINT g_menuCorner{-1, -1};

// Notes where the menu being tracked stands and right-clicks its first item.
VOID CALLBACK rightClickFirstItem(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    // The menu window is found by the system's popup-menu class.
    const HWND shown = FindWindowW(L"#32768", nullptr);
    RECT frame{};
    // With no menu window found nothing is recorded or clicked; the fallback timer then closes the
    // menu.
    if (!GetWindowRect(shown, &frame)) return;
    g_menuCorner = POINT{frame.left, frame.top};
    RECT item{};
    // Asks the menu window which menu it shows; GetMenuItemRect with no window gives item 0's rect
    // in screen coordinates, and its centre is clicked.
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(shown, MN_GETHMENU, 0, 0));
    if (!menu || !GetMenuItemRect(nullptr, menu, 0, &item)) return;
    rightClickAt(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
}

// Each test gets a fresh hidden owner window in the foreground with an empty queue, so the
// messages found after a menu closes are the ones tracking left behind.
class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        registerOnce(L"OndravelTestParent", &ParentProc);
        owner = makePopup(L"OndravelTestParent", L"menu");
        ASSERT_NE(owner, nullptr);
        plat::setForegroundWindow(owner);
        MSG msg{};
        // Drains what creation and activation queued for the owner.
        while (PeekMessageW(&msg, hwnd(), 0, 0, PM_REMOVE)) {}
    }
    void TearDown() override { plat::destroyWindow(owner); }
    HWND hwnd() const { return reinterpret_cast<HWND>(owner); }

    plat::WindowHandle owner = nullptr;
};

TEST_F(Menus, ItemsKeepTheirIdTextCheckMarkAndSeparators) {
    const plat::UniqueMenu menu = plat::createPopupMenu();
    ASSERT_TRUE(menu);
    // The last argument true puts a check mark on this item; the item at 309 has none.
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 103, L"常に最前面", true));
    ASSERT_TRUE(plat::appendMenuSeparator(menu.get()));
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 106, L"終了"));

    const HMENU hmenu = reinterpret_cast<HMENU>(menu.get());
    ASSERT_EQ(GetMenuItemCount(hmenu), 3);
    // Expected contents in order; the separator has id 0 and empty text.
    const struct {
        UINT id;
        const wchar_t* text;
        bool checked;
        bool separator;
    } expected[] = {{103, L"常に最前面", true, false}, {0, L"", false, true}, {106, L"終了", false, false}};
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        wchar_t text[32] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        // The buffer holds 32 wide units, enough for each item's text and its terminator.
        info.cch = 32;
        ASSERT_TRUE(GetMenuItemInfoW(hmenu, i, TRUE, &info));
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, expected[i].separator);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, expected[i].checked);
        if (!expected[i].separator) {
            // Separators are left out of the enabled check.
            EXPECT_EQ(info.fState & MFS_DISABLED, 0u) << "every item is enabled";
        }
        EXPECT_EQ(info.wID, expected[i].id);
        EXPECT_EQ(std::wstring(text), expected[i].text);
    }
}

TEST_F(Menus, ClosedMenuLeavesItsOwnerANullMessage) {
    const plat::UniqueMenu menu = plat::createPopupMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 1, L"終了"));
    // A thread timer (no window) whose callback runs inside the menu's own loop and closes the
    // menu after 200 ms.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &closeTrackedMenu);
    // Blocks until the menu is closed.
    plat::trackPopupMenu(menu.get(), plat::Point{150, 150}, owner);
    // Also cancels the timer in case the menu closed before it fired.
    KillTimer(nullptr, timer);

    // The message that lets the next menu of a tray icon close properly.
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, hwnd(), WM_NULL, WM_NULL, PM_REMOVE));
    // The menu was ended, not chosen from, so no command reached the owner.
    EXPECT_FALSE(PeekMessageW(&msg, hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "closed without a choice";
}

// The menu opens at the point, and the right button, which opened it from the
// tray, chooses in it too; the choice reaches the owner as WM_COMMAND.
TEST_F(Menus, TheRightButtonChoosesAnItemOfTheMenuAtThePoint) {
    const plat::UniqueMenu menu = plat::createPopupMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 104, L"ウィジェット表示"));
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 106, L"終了"));
    g_menuCorner = POINT{-1, -1};
    // After 300 ms the first item is right-clicked; after 3000 ms the fallback closes the menu, so
    // the test cannot hang when the click misses.
    const UINT_PTR click = SetTimer(nullptr, 0, 300, &rightClickFirstItem);
    const UINT_PTR fallback = SetTimer(nullptr, 0, 3000, &closeTrackedMenu);
    plat::trackPopupMenu(menu.get(), plat::Point{150, 150}, owner);
    KillTimer(nullptr, click);
    KillTimer(nullptr, fallback);
    // The menu's top-left corner sits at the point passed to trackPopupMenu.
    EXPECT_EQ(g_menuCorner.x, 150);
    EXPECT_EQ(g_menuCorner.y, 150);

    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the right button chose nothing";
    // The command id is in the low word of wParam; the first item has id 104.
    EXPECT_EQ(LOWORD(msg.wParam), 104);
}

// Reads the clipboard's wide text; "<not opened>" when the clipboard cannot be opened, empty when
// it holds no such text.
std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<not opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const wchar_t*>(GlobalLock(data));
        const SIZE_T units = GlobalSize(data) / sizeof(wchar_t);
        // wcsnlen is bounded by the block size, so text with no terminator is read only as far as
        // the block goes.
        if (p) text.assign(p, wcsnlen(p, units));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST(Clipboard, ReportTextRoundTripsAndIsAlwaysTerminated) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle owner = makePopup(L"OndravelTestParent", L"clip");
    ASSERT_NE(owner, nullptr);

    const std::wstring report = L"温度の詳細\r\nGPU: 45℃\r\n";
    // The count includes the terminator, so the text comes back whole.
    ASSERT_TRUE(plat::copyTextToClipboard(owner, report.c_str(), report.size() + 1));
    EXPECT_EQ(clipboardText(), report);

    // A count that leaves out the terminator still gives a terminated text,
    // cut at the count.
    const wchar_t unterminated[] = {L'a', L'b', L'c', L'd'};
    // Three of the four units with no terminator among them: the clipboard holds "abc".
    ASSERT_TRUE(plat::copyTextToClipboard(owner, unterminated, 3));
    EXPECT_EQ(clipboardText(), L"abc");

    // Held open by someone else: false, and the clipboard keeps its text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The copy cannot open a clipboard this test holds open, so it returns false and the earlier
    // "abc" is kept.
    EXPECT_FALSE(plat::copyTextToClipboard(owner, L"lost", 5));
    CloseClipboard();
    EXPECT_EQ(clipboardText(), L"abc");
    plat::destroyWindow(owner);
}

TEST(Tray, AddModifyDeleteOfOneEntry) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle owner = makePopup(L"OndravelTestParent", L"tray");
    ASSERT_NE(owner, nullptr);
    // Two distinct icons, one to add the entry with and one to modify it to.
    plat::UniqueIcon first = makeTempIcon(-999.0);
    plat::UniqueIcon second = makeTempIcon(42.0);

    plat::TrayEntry entry;
    entry.window = owner;
    entry.id = 1;
    // The entry carries a callback message, an icon and a tip.
    entry.flags = win::kNifMessage | win::kNifIcon | win::kNifTip;
    entry.callbackMessage = win::kTrayCallbackMessage;
    entry.icon = first.get();
    // A tip filling all 128 units without a terminator must still be cut
    // safely at 127.
    for (wchar_t& c : entry.tip) c = L'W';
    // Adding fails where no notification area exists; the owner is destroyed before skipping.
    if (!plat::shellNotifyIcon(win::kNimAdd, entry)) {
        plat::destroyWindow(owner);
        GTEST_SKIP() << "no notification area to add to here (Wine without a tray host)";
    }
    // The version field is set first because NIM_SETVERSION reads it from the entry.
    entry.version = win::kNotifyIconVersion4;
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimSetVersion, entry));
    entry.icon = second.get();
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimModify, entry));
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimDelete, entry));
    // Modifying an entry after deleting it fails.
    EXPECT_FALSE(plat::shellNotifyIcon(win::kNimModify, entry));  // gone
    plat::destroyWindow(owner);
}

}  // namespace
