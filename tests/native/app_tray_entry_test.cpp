// The tray entry outlives the shell: a restarted shell gets it back at once,
// an entry the shell never took or lost is added again on the next tick, and
// the shell never holds two.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/tray_entry.h"
#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "tests/support/running_app.h"

namespace {

using running_app::RunningAppTest;
using running_app::widget;

std::uint32_t taskbarCreated() { return sim::registeredMessage(L"TaskbarCreated"); }

// The messages of the tray calls made from `from` on.
std::vector<std::uint32_t> trayCallsSince(std::size_t from) {
    std::vector<std::uint32_t> messages;
    const auto& calls = sim::tray().calls;
    for (std::size_t i = from; i < calls.size(); ++i) messages.push_back(calls[i].message);
    return messages;
}

using Calls = std::vector<std::uint32_t>;
const Calls kModify{win::kNimModify};
const Calls kAdd{win::kNimAdd, win::kNimSetVersion};
const Calls kAddRefused{win::kNimAdd, win::kNimModify};
const Calls kAddRefusedThenModified{win::kNimAdd, win::kNimModify, win::kNimSetVersion};

// The one entry there is shows what the program shows now: its current
// picture, alive, and the tip of the last refresh.
void expectOneCurrentEntry() {
    const sim::TrayState& tray = sim::tray();
    ASSERT_TRUE(tray.exists);
    EXPECT_EQ(tray.entries, 1);
    EXPECT_EQ(tray.entry.window, widget());
    EXPECT_EQ(tray.entry.id, 1u);
    EXPECT_EQ(tray.entry.callbackMessage, win::kTrayCallbackMessage);
    EXPECT_EQ(tray.entry.flags, win::kNifMessage | win::kNifIcon | win::kNifTip | win::kNifShowTip);
    EXPECT_EQ(tray.entry.icon, trayPicture());
    EXPECT_NE(sim::icon(tray.entry.icon), nullptr);
    EXPECT_EQ(std::wstring(tray.entry.tip), L"温度取得なし");
}

class TrayEntryTest : public RunningAppTest {
protected:
    static void tick() { send(win::kWmTimer, kTimerId); }
    // A tick and the tray calls it made.
    static Calls tickCalls() {
        const std::size_t before = sim::tray().calls.size();
        tick();
        return trayCallsSince(before);
    }
};

TEST_F(TrayEntryTest, ARestartedShellGetsTheEntryBackAtOnceWithThePictureAndTipOfTheLastTick) {
    // The version the new shell takes decides, from then on, which event opens
    // the menu.
    struct Case {
        const char* what;
        bool version4Before;
        bool version4After;
        std::intptr_t menuEvent;
    };
    const Case cases[] = {
        {"version 4 before and after", true, true, win::kWmContextMenu},
        {"the new shell refuses version 4", true, false, win::kWmRButtonUp},
        {"the new shell takes version 4", false, true, win::kWmContextMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        sim::setTrayRejects(win::kNimSetVersion, !c.version4Before);
        run([&] {
            ASSERT_NE(taskbarCreated(), 0u);
            EXPECT_TRUE(sim::messageAllowed(widget(), taskbarCreated()))
                << "the shell's message would not reach the elevated program";
            tick();
            ASSERT_EQ(sim::tray().entry.version, c.version4Before ? 4u : 0u);

            sim::setTrayRejects(win::kNimSetVersion, !c.version4After);
            sim::restartShell();
            ASSERT_FALSE(sim::tray().exists);
            const std::size_t before = sim::tray().calls.size();
            sim::pumpMessages();

            EXPECT_EQ(trayCallsSince(before), kAdd);
            expectOneCurrentEntry();
            EXPECT_EQ(sim::tray().entry.version, c.version4After ? 4u : 0u);
            EXPECT_EQ(trayRightClickEvent(), static_cast<std::uint32_t>(c.menuEvent));
            EXPECT_EQ(tickCalls(), kModify) << "back to modifying";

            trayEvent(c.menuEvent);
            EXPECT_EQ(sim::trackedMenus().size(), 1u);
        });
        EXPECT_FALSE(sim::tray().exists) << "Exit removes the entry added again";
        EXPECT_EQ(sim::tray().calls.back().message, win::kNimDelete);
    }
}

// The number is the system's, different on every machine; when it cannot be
// had, no message (WM_NULL is 0) is taken for it, and a lost entry still
// comes back through the ticks.
TEST_F(TrayEntryTest, WithoutTheRegisteredNumberNoMessageCountsAsTheShellsAndTicksStillBringTheEntryBack) {
    sim::setRegisterMessageFails(true);
    run([&] {
        EXPECT_FALSE(isTaskbarCreated(0));
        const std::size_t before = sim::tray().calls.size();
        EXPECT_EQ(send(0, 0, 0), 0);
        EXPECT_EQ(trayCallsSince(before), Calls{}) << "WM_NULL taken for the shell's message";

        sim::restartShell();
        sim::pumpMessages();
        EXPECT_FALSE(sim::tray().exists);
        EXPECT_EQ(tickCalls(), kModify) << "the entry is gone: the modification fails";
        EXPECT_EQ(tickCalls(), kAdd);
        expectOneCurrentEntry();
    });
}

// A logon task can start the program before the notification area exists:
// the add fails, and so does every call until the shell is there.
TEST_F(TrayEntryTest, AnEntryTheShellDidNotTakeAtStartUpIsAddedOnceItCan) {
    enum class Arrival { LaterTick, ShellAnnouncesItself };
    struct Case {
        const char* what;
        Arrival arrival;
    };
    const Case cases[] = {
        {"the add refused until a later tick", Arrival::LaterTick},
        {"no shell until it starts and announces itself", Arrival::ShellAnnouncesItself},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        if (c.arrival == Arrival::LaterTick)
            sim::setTrayRejects(win::kNimAdd, true);
        else
            sim::setTrayFails(true);
        run([&] {
            ASSERT_EQ(sim::tray().calls.at(0).message, win::kNimAdd);
            EXPECT_FALSE(sim::tray().exists);
            EXPECT_EQ(trayRightClickEvent(), win::kWmRButtonUp) << "no version without an entry";
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(tickCalls(), kAddRefused) << "tried again on every tick";
                EXPECT_FALSE(sim::tray().exists);
            }

            if (c.arrival == Arrival::LaterTick) {
                sim::setTrayRejects(win::kNimAdd, false);
                EXPECT_EQ(tickCalls(), kAdd);
            } else {
                sim::setTrayFails(false);
                sim::restartShell();
                const std::size_t before = sim::tray().calls.size();
                sim::pumpMessages();
                EXPECT_EQ(trayCallsSince(before), kAdd) << "without waiting for a tick";
            }
            expectOneCurrentEntry();
            EXPECT_EQ(sim::tray().entry.version, 4u);
            EXPECT_EQ(trayRightClickEvent(), win::kWmContextMenu);
            EXPECT_EQ(tickCalls(), kModify);
            EXPECT_EQ(tickCalls(), kModify);
            expectOneCurrentEntry();
        });
    }
}

// A shell that went down without coming back (or whose announcement never
// came) leaves the next modification failing.
TEST_F(TrayEntryTest, AModificationThatFindsTheEntryGoneIsFollowedByAnAddOnTheNextTick) {
    run([&] {
        sim::dropTrayEntries();
        EXPECT_EQ(tickCalls(), kModify);
        EXPECT_FALSE(sim::tray().exists);
        EXPECT_EQ(tickCalls(), kAdd);
        expectOneCurrentEntry();
        EXPECT_EQ(sim::tray().entry.version, 4u);
        EXPECT_EQ(tickCalls(), kModify);
        expectOneCurrentEntry();
    });
}

// The shell refuses to add an entry it holds, so whenever the program cannot
// be sure the entry is gone, the refused add is followed by a modification,
// and the one entry shows the current picture and tip.
TEST_F(TrayEntryTest, TheShellNeverHoldsASecondEntry) {
    run([&] {
        // A shell that announces itself without having dropped its entries,
        // as after a change of the taskbar's resolution.
        std::size_t before = sim::tray().calls.size();
        send(taskbarCreated());
        EXPECT_EQ(trayCallsSince(before), kAddRefusedThenModified);
        expectOneCurrentEntry();
        EXPECT_EQ(trayRightClickEvent(), win::kWmContextMenu);

        // A busy shell fails a modification of an entry it still holds.
        sim::setTrayRejects(win::kNimModify, true);
        EXPECT_EQ(tickCalls(), kModify);
        sim::setTrayRejects(win::kNimModify, false);
        EXPECT_EQ(tickCalls(), kAddRefusedThenModified);
        expectOneCurrentEntry();
        EXPECT_EQ(tickCalls(), kModify);

        // Two announcements before the program has run.
        sim::restartShell();
        sim::restartShell();
        before = sim::tray().calls.size();
        sim::pumpMessages();
        const Calls twice{win::kNimAdd, win::kNimSetVersion, win::kNimAdd, win::kNimModify, win::kNimSetVersion};
        EXPECT_EQ(trayCallsSince(before), twice);
        expectOneCurrentEntry();
    });
}

}  // namespace
