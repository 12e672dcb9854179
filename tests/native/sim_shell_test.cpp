// Registered messages and the shell going down and coming back, as the
// simulation plays them: the announcement reaches only the top-level windows
// whose filter lets it through, as it reaches an elevated program on Windows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"

namespace {

// One entry for each registered message a window received.
struct Seen {
    plat::WindowHandle window;
    std::uint32_t message;
    bool trayEmpty;  // the shell held no entry when the message arrived
};
// The window procedure is a free function, so the record it writes is global and SetUp clears it.
std::vector<Seen> g_seen;

std::intptr_t recordingProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    // Only numbers from 0xC000 up, the range of registered messages, are recorded. The tray state
    // is captured at the moment of delivery.
    if (message >= 0xC000) g_seen.push_back({window, message, sim::tray().entries == 0});
    return plat::defWindowProc(window, message, wParam, lParam);
}

class SimShell : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulation is reset first, so each test starts empty and registers the class again.
        sim::reset();
        g_seen.clear();
        ASSERT_TRUE(plat::registerWindowClass({L"SimShellTop", 0, recordingProc, nullptr, nullptr, 0}));
    }
    // With no parent the window is top-level. A popup style with a parent makes an owned window,
    // and a child style makes a child.
    static plat::WindowHandle make(std::uint32_t style, plat::WindowHandle parent = nullptr) {
        plat::WindowSpec spec{0, L"SimShellTop", L"t", style, 0, 0, 10, 10};
        spec.parent = parent;
        return plat::createWindow(spec);
    }
    // The result is whatever shellNotifyIcon returns for the add, so a refused add shows as false.
    static bool addEntry(plat::WindowHandle window, std::uint32_t id) {
        plat::TrayEntry entry;
        entry.window = window;
        entry.id = id;
        return plat::shellNotifyIcon(win::kNimAdd, entry);
    }
};

TEST_F(SimShell, ANameHasOneNumberAboveTheFixedMessages) {
    const std::uint32_t taskbar = plat::registerWindowMessage(L"TaskbarCreated");
    EXPECT_GE(taskbar, 0xC000u);
    // Names are compared without regard to case, so every spelling yields the same number.
    EXPECT_EQ(plat::registerWindowMessage(L"taskbarcreated"), taskbar);
    EXPECT_EQ(sim::registeredMessage(L"TASKBARCREATED"), taskbar);
    const std::uint32_t other = plat::registerWindowMessage(L"Other");
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(other, taskbar);
    // 0 means the name was never registered, and an empty name cannot be registered.
    EXPECT_EQ(sim::registeredMessage(L"Never registered"), 0u);
    EXPECT_EQ(plat::registerWindowMessage(L""), 0u);

    // While failing, every registration returns 0, even for a name that already has a number.
    sim::setRegisterMessageFails(true);
    EXPECT_EQ(plat::registerWindowMessage(L"TaskbarCreated"), 0u);
    EXPECT_EQ(plat::registerWindowMessage(L"Third"), 0u);
    sim::setRegisterMessageFails(false);
    // Once failing stops, the name gets its earlier number back.
    EXPECT_EQ(plat::registerWindowMessage(L"TaskbarCreated"), taskbar);
}

TEST_F(SimShell, ARestartDropsEveryEntryThenAnnouncesItselfThroughTheFilterOnly) {
    const std::uint32_t taskbar = plat::registerWindowMessage(L"TaskbarCreated");
    const std::uint32_t other = plat::registerWindowMessage(L"Other");
    const plat::WindowHandle allowed = make(win::kWsPopup);
    const plat::WindowHandle filtered = make(win::kWsPopup);
    const plat::WindowHandle otherAllowed = make(win::kWsPopup);
    const plat::WindowHandle owned = make(win::kWsPopup, allowed);
    const plat::WindowHandle child = make(win::kWsChild, allowed);
    const plat::WindowHandle destroyed = make(win::kWsPopup);
    // allowed, owned, child and destroyed let the taskbar message through; otherAllowed lets
    // through only the other message, and filtered lets through nothing.
    for (const plat::WindowHandle w : {allowed, owned, child, destroyed})
        ASSERT_TRUE(plat::allowMessageFromLowerIntegrity(w, taskbar));
    ASSERT_TRUE(plat::allowMessageFromLowerIntegrity(otherAllowed, other));
    ASSERT_TRUE(plat::destroyWindow(destroyed));
    // After destruction the filter can no longer be changed.
    EXPECT_FALSE(plat::allowMessageFromLowerIntegrity(destroyed, taskbar));
    EXPECT_TRUE(sim::messageAllowed(allowed, taskbar));
    EXPECT_FALSE(sim::messageAllowed(filtered, taskbar));
    EXPECT_FALSE(sim::messageAllowed(otherAllowed, taskbar));

    ASSERT_TRUE(addEntry(allowed, 1));
    ASSERT_TRUE(addEntry(filtered, 2));
    ASSERT_EQ(sim::tray().entries, 2);

    // The restart empties the tray and posts the announcement; it does not send it.
    sim::restartShell();
    EXPECT_FALSE(sim::tray().exists);
    EXPECT_EQ(sim::tray().entries, 0);
    EXPECT_TRUE(g_seen.empty()) << "posted, not sent";
    // Pumping delivers it to allowed and owned only. filtered and otherAllowed do not let it
    // through, child is not top-level, and destroyed is gone.
    sim::pumpMessages();
    ASSERT_EQ(g_seen.size(), 2u) << "the top-level windows that let it through, owned pop-ups included";
    EXPECT_EQ(g_seen[0].window, allowed);
    EXPECT_EQ(g_seen[1].window, owned);
    for (const Seen& seen : g_seen) {
        EXPECT_EQ(seen.message, taskbar);
        // The tray is still empty at delivery, so a window answering the announcement has to add
        // its entries again.
        EXPECT_TRUE(seen.trayEmpty);
    }

    // The shell registers the name even when the program could not.
    sim::reset();
    sim::setRegisterMessageFails(true);
    sim::restartShell();
    // The name gets a number even though the program's own registration fails.
    EXPECT_GE(sim::registeredMessage(L"TaskbarCreated"), 0xC000u);
}

TEST_F(SimShell, AShellThatGoesDownDropsTheEntriesAndSaysNothing) {
    const std::uint32_t taskbar = plat::registerWindowMessage(L"TaskbarCreated");
    const plat::WindowHandle window = make(win::kWsPopup);
    ASSERT_TRUE(plat::allowMessageFromLowerIntegrity(window, taskbar));
    ASSERT_TRUE(addEntry(window, 1));

    // Dropping the entries posts nothing, so even after pumping no window hears anything.
    sim::dropTrayEntries();
    sim::pumpMessages();
    EXPECT_FALSE(sim::tray().exists);
    EXPECT_EQ(sim::tray().entries, 0);
    EXPECT_TRUE(g_seen.empty());

    plat::TrayEntry entry;
    entry.window = window;
    entry.id = 1;
    EXPECT_FALSE(plat::shellNotifyIcon(win::kNimModify, entry)) << "the entry is gone";
    // An entry can be added again after the drop; a second add with the same window and id is
    // refused.
    EXPECT_TRUE(addEntry(window, 1));
    EXPECT_FALSE(addEntry(window, 1)) << "an entry the shell holds is not added twice";
    EXPECT_EQ(sim::tray().entries, 1);
}

}  // namespace
