// The user-interface part of the Win32 layer against the real (Wine) system:
// window classes with the logic's procedures, child controls created during
// WM_CREATE, geometry, the message loop, the clipboard and the tray.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_icon.h"

namespace {

constexpr std::uint32_t kWhoAreYou = win::kWmApp + 40;
constexpr std::uint32_t kRecord = win::kWmApp + 41;

struct ProcLog {
    plat::WindowHandle created = nullptr;
    plat::WindowHandle edit = nullptr;
    bool destroyed = false;
    std::vector<std::uintptr_t> recorded;
};
ProcLog g_log;

// A logic-style procedure whose WM_CREATE makes a child EDIT control, as the
// report window does.
std::intptr_t ParentProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    switch (message) {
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
            edit.controlId = 0;
            edit.instance = plat::currentModule();
            g_log.edit = plat::createWindow(edit);
            return g_log.edit ? 0 : -1;
        }
        case win::kWmDestroy:
            g_log.destroyed = true;
            return 0;
        case kWhoAreYou:
            return 1;
        case kRecord:
            g_log.recorded.push_back(wParam);
            return 0;
        default:
            return plat::defWindowProc(window, message, wParam, lParam);
    }
}

std::intptr_t OtherProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
    if (message == kWhoAreYou) return 2;
    return plat::defWindowProc(window, message, wParam, lParam);
}

void registerOnce(const wchar_t* name, plat::WindowProc proc) {
    static std::vector<std::wstring> registered;
    for (const auto& r : registered) {
        if (r == name) return;
    }
    plat::WindowClass wc;
    wc.name = name;
    wc.style = win::kCsDblClks;
    wc.proc = proc;
    wc.instance = plat::currentModule();
    wc.background = win::kColorBtnFace + 1;
    ASSERT_TRUE(plat::registerWindowClass(wc));
    registered.push_back(name);
}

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
    g_log = ProcLog{};

    const std::wstring title = L"温度の詳細";
    plat::WindowHandle window = makePopup(L"OndravelTestParent", title);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_log.created, window);
    ASSERT_NE(g_log.edit, nullptr);
    EXPECT_EQ(GetParent(reinterpret_cast<HWND>(g_log.edit)), reinterpret_cast<HWND>(window));
    EXPECT_EQ(plat::getWindowText(window), title);
    plat::setWindowText(g_log.edit, L"line 1\r\nline 2");
    EXPECT_EQ(plat::getWindowText(g_log.edit), L"line 1\r\nline 2");

    // Each class reaches its own procedure through its own trampoline.
    plat::WindowHandle other = makePopup(L"OndravelTestOther", L"other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(plat::sendMessage(window, kWhoAreYou, 0, 0), 1);
    EXPECT_EQ(plat::sendMessage(other, kWhoAreYou, 0, 0), 2);
    EXPECT_TRUE(plat::destroyWindow(other));

    plat::Rect rect;
    ASSERT_TRUE(plat::getWindowRect(window, rect));
    EXPECT_EQ(rect, (plat::Rect{100, 120, 276, 200}));
    ASSERT_TRUE(plat::setWindowPos(window, 0, 0, 0, 176, 58, win::kSwpNoZOrder | win::kSwpNoMove));
    ASSERT_TRUE(plat::getWindowRect(window, rect));
    EXPECT_EQ(rect, (plat::Rect{100, 120, 276, 178}));
    plat::Rect client;
    ASSERT_TRUE(plat::getClientRect(window, client));
    EXPECT_EQ(client, (plat::Rect{0, 0, 176, 58}));  // a popup without border: client = window size

    EXPECT_TRUE(plat::pointOnAnyMonitor(plat::Point{rect.left, rect.top}));
    EXPECT_FALSE(plat::pointOnAnyMonitor(plat::Point{-100000, -100000}));
    EXPECT_GT(plat::primaryScreenWidth(), 0);

    EXPECT_TRUE(plat::destroyWindow(window));
    EXPECT_TRUE(g_log.destroyed);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(g_log.edit)));
}

TEST(Windows, RegisteringAClassTwiceFailsAndAnEmptyProcIsRefused) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowClass again;
    again.name = L"OndravelTestParent";
    again.proc = &OtherProc;
    again.instance = plat::currentModule();
    EXPECT_FALSE(plat::registerWindowClass(again));
    // The failed registration must not have taken over the class's procedure.
    g_log = ProcLog{};
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"x");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(plat::sendMessage(window, kWhoAreYou, 0, 0), 1);
    plat::destroyWindow(window);

    plat::WindowClass noProc;
    noProc.name = L"OndravelTestNoProc";
    noProc.instance = plat::currentModule();
    EXPECT_FALSE(plat::registerWindowClass(noProc));
}

TEST(Windows, MessageLoopDispatchesPostedMessagesThenReturnsTheQuitCode) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    g_log = ProcLog{};
    plat::WindowHandle window = makePopup(L"OndravelTestParent", L"loop");
    ASSERT_NE(window, nullptr);
    PostMessageW(reinterpret_cast<HWND>(window), kRecord, 7, 0);
    PostMessageW(reinterpret_cast<HWND>(window), kRecord, 8, 0);
    plat::postQuitMessage(42);
    EXPECT_EQ(plat::runMessageLoop(), 42);
    EXPECT_EQ(g_log.recorded, (std::vector<std::uintptr_t>{7, 8}));
    plat::destroyWindow(window);
}

// Closes whatever menu is being tracked; the menu's own loop dispatches the
// thread timer that calls it.
VOID CALLBACK closeTrackedMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EndMenu();
}

TEST(Menus, ClosedMenuLeavesItsOwnerANullMessage) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle owner = makePopup(L"OndravelTestParent", L"menu");
    ASSERT_NE(owner, nullptr);
    const HWND hwnd = reinterpret_cast<HWND>(owner);
    MSG msg{};
    while (PeekMessageW(&msg, hwnd, WM_NULL, WM_NULL, PM_REMOVE)) {
    }

    const plat::UniqueMenu menu = plat::createPopupMenu();
    ASSERT_NE(menu.get(), nullptr);
    ASSERT_TRUE(plat::appendMenu(menu.get(), win::kMfString, 1, L"終了"));
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &closeTrackedMenu);
    plat::trackPopupMenu(menu.get(), win::kTpmRightButton, plat::Point{150, 150}, owner);
    KillTimer(nullptr, timer);

    // The message that lets the next menu of a tray icon close properly.
    EXPECT_TRUE(PeekMessageW(&msg, hwnd, WM_NULL, WM_NULL, PM_REMOVE));
    plat::destroyWindow(owner);
}

std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<not opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const wchar_t*>(GlobalLock(data));
        const SIZE_T units = GlobalSize(data) / sizeof(wchar_t);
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
    ASSERT_TRUE(plat::copyTextToClipboard(owner, report.c_str(), report.size() + 1));
    EXPECT_EQ(clipboardText(), report);

    // A count that leaves out the terminator still gives a terminated text,
    // cut at the count.
    const wchar_t unterminated[] = {L'a', L'b', L'c', L'd'};
    ASSERT_TRUE(plat::copyTextToClipboard(owner, unterminated, 3));
    EXPECT_EQ(clipboardText(), L"abc");

    // Held open by someone else: false, and the clipboard keeps its text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(plat::copyTextToClipboard(owner, L"lost", 5));
    CloseClipboard();
    EXPECT_EQ(clipboardText(), L"abc");
    plat::destroyWindow(owner);
}

TEST(Tray, AddModifyDeleteOfOneEntry) {
    registerOnce(L"OndravelTestParent", &ParentProc);
    plat::WindowHandle owner = makePopup(L"OndravelTestParent", L"tray");
    ASSERT_NE(owner, nullptr);
    plat::UniqueIcon first = makeTempIcon(-999.0);
    plat::UniqueIcon second = makeTempIcon(42.0);

    plat::TrayEntry entry;
    entry.window = owner;
    entry.id = 1;
    entry.flags = win::kNifMessage | win::kNifIcon | win::kNifTip;
    entry.callbackMessage = win::kTrayCallbackMessage;
    entry.icon = first.get();
    // A tip filling all 128 units without a terminator must still be cut
    // safely at 127.
    for (wchar_t& c : entry.tip) c = L'W';
    if (!plat::shellNotifyIcon(win::kNimAdd, entry)) {
        plat::destroyWindow(owner);
        GTEST_SKIP() << "no notification area to add to here (Wine without a tray host)";
    }
    entry.version = win::kNotifyIconVersion4;
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimSetVersion, entry));
    entry.icon = second.get();
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimModify, entry));
    EXPECT_TRUE(plat::shellNotifyIcon(win::kNimDelete, entry));
    EXPECT_FALSE(plat::shellNotifyIcon(win::kNimModify, entry));  // gone
    plat::destroyWindow(owner);
}

}  // namespace
