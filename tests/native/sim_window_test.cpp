// Window creation, destruction and the message queue in the simulation, in
// the order Windows delivers them: code that relies on another order would
// pass here and break on a real desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

struct Seen {
    plat::WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    bool visible;  // the window's state when the message arrived
};
std::vector<Seen> g_seen;
// What the procedure returns for WM_CREATE; -1 makes the creation fail.
std::intptr_t g_createAnswer = 0;

std::intptr_t recordingProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    // The record is looked up before the message is logged, and a missing record counts as not
    // visible.
    const sim::Window* w = sim::window(window);
    g_seen.push_back({window, message, wParam, w != nullptr && w->visible});
    if (message == win::kWmCreate) return g_createAnswer;
    // Destroying a top-level window posts quit code 3, and children post nothing. The message loop
    // test relies on this 3.
    if (message == win::kWmDestroy && w != nullptr && w->parent == nullptr) plat::postQuitMessage(3);
    return plat::defWindowProc(window, message, wParam, lParam);
}

class SimWindow : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        g_seen.clear();
        g_createAnswer = 0;
        // The class is registered as "SimTop" while top() creates "simtop", so class names are
        // compared without regard to case.
        ASSERT_TRUE(plat::registerWindowClass({L"SimTop", 0, recordingProc, nullptr, nullptr, 0}));
    }
    // Position 10,20 and size 100 by 50 give the rect {10, 20, 110, 70} checked below.
    plat::WindowHandle top(std::uint32_t style = win::kWsPopup | win::kWsVisible) {
        return plat::createWindow({0, L"simtop", L"t", style, 10, 20, 100, 50});
    }
};

TEST_F(SimWindow, CreateIsDeliveredBeforeTheWindowIsShownAndCanRefuse) {
    const plat::WindowHandle window = top();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].window, window);
    EXPECT_EQ(g_seen[0].message, win::kWmCreate);
    // WM_CREATE arrives while the window is still hidden, even with WS_VISIBLE; the window is
    // shown after creation.
    EXPECT_FALSE(g_seen[0].visible);
    EXPECT_TRUE(sim::window(window)->visible);
    EXPECT_EQ(sim::window(window)->rect, (plat::Rect{10, 20, 110, 70}));
    // Registering the same name again in another case fails.
    EXPECT_FALSE(plat::registerWindowClass({L"SIMTOP", 0, recordingProc, nullptr, nullptr, 0}));

    g_seen.clear();
    // A -1 answer makes createWindow return null, and WM_DESTROY is delivered as the second
    // message.
    g_createAnswer = -1;
    EXPECT_EQ(top(), nullptr);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].message, win::kWmDestroy);
    // The refused window is not listed among the windows of the class; only the first window is.
    EXPECT_EQ(sim::windowsOfClass(L"SimTop"), std::vector<plat::WindowHandle>{window});
    EXPECT_EQ(plat::createWindow({0, L"NoSuchClass", L"", 0, 0, 0, 1, 1}), nullptr);
}

TEST_F(SimWindow, DestroyReachesTheParentBeforeItsChildrenAndKeepsTheRecord) {
    const plat::WindowHandle parent = top(win::kWsCaption | win::kWsVisible);
    const plat::WindowHandle edit = plat::createWindow(
        {win::kWsExClientEdge, L"EDIT", L"text", win::kWsChild | win::kWsVisible, 0, 0, 40, 30, parent, 7});
    ASSERT_NE(edit, nullptr);
    // Child coordinates are the parent's client coordinates: frame 8 left, 31 top.
    EXPECT_EQ(sim::window(edit)->rect, (plat::Rect{18, 51, 58, 81}));
    plat::Rect client;
    ASSERT_TRUE(plat::getClientRect(parent, client));
    // The caption frame takes 16 across and 39 down from the 100 by 50 window.
    EXPECT_EQ(client, (plat::Rect{0, 0, 100 - 16, 50 - 39}));
    ASSERT_TRUE(plat::getClientRect(edit, client));
    // The client edge takes 4 from each dimension of the 40 by 30 child.
    EXPECT_EQ(client, (plat::Rect{0, 0, 36, 26}));

    g_seen.clear();
    plat::sendMessage(parent, win::kWmClose, 0, 0);  // the default procedure destroys it
    // Only the parent's messages are logged, because the EDIT class uses its own procedure and not
    // recordingProc.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, win::kWmClose);
    EXPECT_EQ(g_seen[1].message, win::kWmDestroy);
    EXPECT_EQ(g_seen[1].window, parent);
    // Destroying the parent also destroys its child, and both records are kept.
    EXPECT_TRUE(sim::window(parent)->destroyed);
    EXPECT_TRUE(sim::window(edit)->destroyed);
    // A second destroy fails.
    EXPECT_FALSE(plat::destroyWindow(parent));
    EXPECT_TRUE(sim::windowsOfClass(L"EDIT").empty());
    // A destroyed window reads back as empty text.
    EXPECT_EQ(plat::getWindowText(edit), L"");
}

TEST_F(SimWindow, PostedCommandsRunBeforeTheQuitMessageEndsTheLoop) {
    const plat::WindowHandle window = top();
    // The owner is made foreground first, so the tracked menu records ownerWasForeground as true.
    plat::setForegroundWindow(window);
    const int menusBefore = sim::liveMenus();
    plat::UniqueMenu menu = plat::createPopupMenu();
    ASSERT_TRUE(plat::appendMenuItem(menu.get(), 40, L"One", true));
    ASSERT_TRUE(plat::appendMenuSeparator(menu.get()));
    // The next tracked menu picks item 40, which posts WM_COMMAND with 40 in wParam.
    sim::setMenuChoice(40);
    plat::trackPopupMenu(menu.get(), {5, 6}, window);
    plat::postQuitMessage(9);  // posted after the command, taken after it
    ASSERT_EQ(sim::trackedMenus().size(), 1u);
    EXPECT_TRUE(sim::trackedMenus()[0].ownerWasForeground);
    // The separator is recorded with id 0 and empty text.
    EXPECT_EQ(sim::trackedMenus()[0].items,
              (std::vector<sim::MenuItem>{{40, L"One", true, false}, {0, L"", false, true}}));
    EXPECT_EQ(sim::trackedMenus()[0].at, (plat::Point{5, 6}));

    g_seen.clear();
    // The loop delivers the command first and then ends on the quit code 9.
    EXPECT_EQ(plat::runMessageLoop(), 9);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, win::kWmCommand);
    EXPECT_EQ(g_seen[0].wParam, 40u);

    // The choice was used once: the next menu is dismissed.
    plat::trackPopupMenu(menu.get(), {0, 0}, window);
    int idleCalls = 0;
    // The idle callback runs whenever the queue is empty. Its first call destroys the window, and
    // WM_DESTROY posts quit code 3.
    sim::setMessageLoopIdle([&] {
        if (++idleCalls == 1) plat::destroyWindow(window);
    });
    EXPECT_EQ(plat::runMessageLoop(), 3);  // the quit posted from WM_DESTROY
    EXPECT_EQ(idleCalls, 1);
    // The menu stays counted as alive until its owner deletes it.
    EXPECT_EQ(sim::liveMenus(), menusBefore + 1);
    menu.reset();
    EXPECT_EQ(sim::liveMenus(), menusBefore);
}

}  // namespace
