// The running program follows the machine under it: monitors and work areas
// that change under the widget, a session that is locked or disconnected and
// comes back, and disks that arrive or go.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/session_watch.h"
#include "app/settings.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/drive_discovery.h"
#include "sensors/refresh_cycle.h"
#include "tests/support/running_app.h"
#include "tests/support/simulated_desktop.h"

namespace {

namespace desk = simulated_desktop;
using plat::Rect;
using plat::RegRoot;
using running_app::RunningAppTest;
using running_app::widget;

// The primary monitor every case starts from; its width sets the fallback place at (1920 - 200,
// 40) = (1720, 40).
constexpr Rect kPrimary{0, 0, 1920, 1080};

// Reads the stored DWORD back as a signed value, so a place stored as -1000 compares equal to
// -1000. Returns nullopt when the value is absent.
std::optional<std::int32_t> stored(const wchar_t* name) {
    const auto value = sim::registryDword(RegRoot::CurrentUser, kSettingsKey, name);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Negative coordinates wrap through the unsigned cast: -1000 is written as 4294966296, and
// stored() turns it back into -1000.
void storePlace(plat::Point place) {
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingX, static_cast<std::uint32_t>(place.x));
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingY, static_cast<std::uint32_t>(place.y));
}

// The widget's place is the top-left corner of its simulated window rectangle; width and height
// are checked apart from it.
plat::Point widgetPlace() {
    const Rect& r = sim::window(widget())->rect;
    return plat::Point{r.left, r.top};
}

// ---- Displays -------------------------------------------------------------------

struct Monitor {
    Rect rect;
    Rect work;  // the work area; the whole monitor when empty
};

// The first monitor is the primary.
void installMonitors(const std::vector<Monitor>& monitors) {
    // The rectangles go in first and the work areas after, because a work area is set by the index
    // of a monitor already installed. front() needs at least one monitor, and every caller here
    // passes one.
    std::vector<Rect> rects;
    for (const Monitor& m : monitors) rects.push_back(m.rect);
    sim::setMonitors(rects);
    // A work area with zero width is skipped, so that monitor keeps the simulator's own work area.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].work.width() > 0) sim::setWorkArea(i, monitors[i].work);
    // The primary's width is what the fallback place is computed from: 1600 gives (1400, 40) in
    // the lower-resolution cases.
    sim::setScreenWidth(monitors.front().rect.width());
}

// Selects which announcement follows the swap of monitors: a display change, or a work-area
// change.
enum class Change { Display, WorkArea };

// One scenario: the layout and stored place at start, the layout after the change, how the change
// is announced, and where the widget must end up.
struct DisplayCase {
    const char* name;
    std::vector<Monitor> before;
    plat::Point storedPlace;
    std::vector<Monitor> after;
    Change change;
    plat::Point expected;
    // When set, the program starts with the widget hidden through the show-widget setting.
    bool hidden = false;
};

using DisplayChangeTest = RunningAppTest;

// A widget too little of which is left within reach moves to the fallback
// place, (primary width - 200, 40); one that still shows enough stays. The
// stored place is never touched.
TEST_F(DisplayChangeTest, AWidgetOutOfReachMovesToTheFallbackPlaceAndTheStoredPlaceStays) {
    // The left monitor spans x from -1280 to 0, so a stored place of (-1000, 100) lies on it
    // alone.
    const Monitor left{Rect{-1280, 0, 0, 1024}, {}};
    const Monitor above{Rect{0, -1080, 1920, 0}, {}};
    const Monitor primary{kPrimary, {}};
    const Monitor smaller{Rect{0, 0, 1600, 900}, {}};
    const Monitor taskbar40{kPrimary, Rect{0, 0, 1920, 1040}};
    const Monitor taskbar60{kPrimary, Rect{0, 0, 1920, 1020}};
    // Worked cases: on the 1600-wide screen, x 1500 keeps 100 columns and stays, while x 1560
    // keeps only 40 and moves to (1400, 40). Above the seam, y -18 leaves 18 rows on the upper
    // monitor, which now spans -900 to 0, so it stays. With a work area ending at 1040, y 1050 is
    // covered and moves; with one ending at 1020, y 1000 keeps 20 rows and stays.
    const DisplayCase cases[] = {
        {"the second monitor holding the widget is unplugged",
         {primary, left},
         {-1000, 100},
         {primary},
         Change::Display,
         {1720, 40}},
        {"the same while the widget is hidden",
         {primary, left},
         {-1000, 100},
         {primary},
         Change::Display,
         {1720, 40},
         true},
        {"a lower resolution leaves most of the widget",
         {primary},
         {1500, 700},
         {smaller},
         Change::Display,
         {1500, 700}},
        {"a lower resolution leaves a sliver of 40 columns",
         {primary},
         {1560, 700},
         {smaller},
         Change::Display,
         {1400, 40}},
        {"a lower resolution leaves the widget below the screen",
         {primary},
         {300, 1000},
         {smaller},
         Change::Display,
         {1400, 40}},
        {"a monitor above changes mode: 18 rows on each side of the seam",
         {primary, above},
         {300, -18},
         {primary, Monitor{Rect{0, -900, 1600, 0}, {}}},
         Change::Display,
         {300, -18}},
        {"the taskbar stops hiding and covers the widget",
         {primary},
         {300, 1050},
         {taskbar40},
         Change::WorkArea,
         {1720, 40}},
        {"the taskbar grows and leaves 20 rows", {taskbar40}, {300, 1000}, {taskbar60}, Change::WorkArea, {300, 1000}},
    };
    // Each case starts on a fresh machine with its own layout and stored place, so nothing from
    // one case reaches the next.
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshMachine();
        installMonitors(c.before);
        storePlace(c.storedPlace);
        // Hiding is stored as 0 before the run, so the program comes up hidden.
        if (c.hidden) sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, 0);
        run([&] {
            // The stored place must be accepted at start; otherwise the case would test the
            // start-up check and not the change.
            ASSERT_EQ(widgetPlace(), c.storedPlace) << "the place was out of reach before the change";
            // The size before the change is kept, to prove the move changes the place only.
            const Rect before = sim::window(widget())->rect;
            // The monitors change before the announcement, so the program reads the new layout
            // when it handles the message.
            installMonitors(c.after);
            if (c.change == Change::Display)
                sim::announceDisplayChange();
            else
                sim::announceWorkAreaChange();
            // Delivers the announcement posted above.
            sim::pumpMessages();
            EXPECT_EQ(widgetPlace(), c.expected);
            const sim::Window& w = *sim::window(widget());
            EXPECT_EQ(w.rect.width(), before.width());
            EXPECT_EQ(w.rect.height(), before.height());
            // Moving neither shows a hidden widget nor hides a shown one.
            EXPECT_EQ(w.visible, !c.hidden);
            // The fallback place is for this run only; the stored coordinates stay as they were.
            EXPECT_EQ(stored(kSettingX), c.storedPlace.x);
            EXPECT_EQ(stored(kSettingY), c.storedPlace.y);
        });
    }
}

// The first run falls back to (1720, 40). The second run, on a fresh machine with both monitors
// and the same stored place, starts at (-1000, 100) again.
TEST_F(DisplayChangeTest, TheNextStartUsesTheStoredPlaceAgainOnceItsMonitorIsBack) {
    const std::vector<Monitor> twoMonitors{{kPrimary, {}}, {Rect{-1280, 0, 0, 1024}, {}}};
    installMonitors(twoMonitors);
    storePlace({-1000, 100});
    run([&] {
        // Unplugs the left monitor, which holds the widget.
        installMonitors({{kPrimary, {}}});
        sim::announceDisplayChange();
        sim::pumpMessages();
        ASSERT_EQ(widgetPlace(), (plat::Point{1720, 40}));
    });
    freshMachine();
    installMonitors(twoMonitors);
    storePlace({-1000, 100});
    run([&] { EXPECT_EQ(widgetPlace(), (plat::Point{-1000, 100})); });
}

// Other settings leave the widget alone; and when the monitors cannot be read
// nothing shows the place is out of reach, so the widget stays.
TEST_F(DisplayChangeTest, OnlyAKnownLossOfReachMovesTheWidget) {
    // After the work area shrinks to 1040, y 1050 is covered, but a wallpaper setting change must
    // not move the widget.
    installMonitors({{kPrimary, {}}});
    storePlace({300, 1050});
    run([&] {
        installMonitors({{kPrimary, Rect{0, 0, 1920, 1040}}});
        // SPI_SETDESKWALLPAPER: a setting change that has nothing to do with the work area.
        constexpr std::uintptr_t kSpiSetDeskWallpaper = 0x0014;
        send(win::kWmSettingChange, kSpiSetDeskWallpaper);
        EXPECT_EQ(widgetPlace(), (plat::Point{300, 1050}));

        // Whichever call fails (the widget's place, the monitors, the primary
        // screen's width, the move), the widget stays where it was rather
        // than going anywhere not known to be within reach.
        sim::startCounting();
        send(win::kWmDisplayChange);
        sim::stopCounting();
        const std::vector<sim::CountedCall> calls = sim::countedCalls();
        // Proves the recorded pass really moved the widget, so a stay in the faulted passes comes
        // from the fault.
        ASSERT_EQ(widgetPlace(), (plat::Point{1720, 40}));
        ASSERT_GE(calls.size(), 5u);
        // Each pass makes a different recorded call fail, counted from 1, until every call in the
        // unfaulted pass has failed once.
        for (std::size_t failing = 1; failing <= calls.size(); ++failing) {
            SCOPED_TRACE(calls[failing - 1].name);
            // Moves the widget back under the taskbar, so a fallback move would show and a stay
            // would not.
            plat::moveWindow(widget(), 300, 1050);
            sim::startCounting(sim::FaultPlan{failing, 1});
            send(win::kWmDisplayChange);
            sim::stopCounting();
            EXPECT_EQ(widgetPlace(), (plat::Point{300, 1050}));
        }
    });
}

// ---- The session ----------------------------------------------------------------

// What the program did to the machine: reads of every source, and what the
// user would see change.
struct Activity {
    // GPU reads come from the simulated desktop's GPU; the other counts are lengths of the
    // simulator's logs and counters on the widget window.
    int gpuReads = 0;
    std::size_t deviceOpens = 0;
    std::size_t wmiQueries = 0;
    std::size_t trayCalls = 0;
    int invalidations = 0;
    int resizeCalls = 0;

    // A snapshot of running totals; since() turns two snapshots into what happened between them.
    static Activity now() {
        const sim::Window& w = *sim::window(widget());
        return {desk::g_gpuBehaviour.reads,
                sim::deviceOpenLog().size(),
                sim::wmiQueryLog().size(),
                sim::tray().calls.size(),
                w.invalidations,
                w.resizeCalls};
    }
    Activity since(const Activity& before) const {
        return {gpuReads - before.gpuReads,   deviceOpens - before.deviceOpens,     wmiQueries - before.wmiQueries,
                trayCalls - before.trayCalls, invalidations - before.invalidations, resizeCalls - before.resizeCalls};
    }
    // True only when no source was read and nothing on screen or in the tray changed, resize calls
    // included.
    bool none() const {
        return gpuReads == 0 && deviceOpens == 0 && wmiQueries == 0 && trayCalls == 0 && invalidations == 0 &&
               resizeCalls == 0;
    }
};

class SessionTest : public RunningAppTest {
protected:
    // The simulated desktop is installed after the base set-up; the looped cases install it again
    // after each freshMachine.
    void SetUp() override {
        RunningAppTest::SetUp();
        desk::install();
    }
    // Advances the tick count by one period before the timer message, as the real timer would, so
    // time-based work sees the time pass.
    static void tick() {
        sim::advanceTickCount(kTickMs);
        send(win::kWmTimer, kTimerId);
    }
    // The notification is handled before this returns, so sessionAway() can be checked at once.
    static void session(std::uintptr_t event) {
        sim::changeSession(event);
        sim::pumpMessages();
    }
};

// The session events that take the user away, and those that bring them back, in delivery order.
struct AwayAndBack {
    const char* name;
    std::vector<std::uintptr_t> away;
    std::vector<std::uintptr_t> back;
};

// While locked or disconnected the ticks read no source and change nothing on
// screen, the clock of ticks going on; the first return refreshes everything
// at once, drives included, and shows it; the ticks then go on as before.
TEST_F(SessionTest, NothingIsReadWhileAwayAndOneFullRefreshRunsOnReturn) {
    // A user switch sends two events each way; the single-GPU-read check below shows that only the
    // first return refreshes.
    const AwayAndBack cases[] = {
        {"locked, unlocked", {win::kWtsSessionLock}, {win::kWtsSessionUnlock}},
        {"console disconnected, connected", {win::kWtsConsoleDisconnect}, {win::kWtsConsoleConnect}},
        {"remote disconnected, reconnected", {win::kWtsRemoteDisconnect}, {win::kWtsRemoteConnect}},
        {"user switched away and back",
         {win::kWtsSessionLock, win::kWtsConsoleDisconnect},
         {win::kWtsConsoleConnect, win::kWtsSessionUnlock}},
    };
    for (const AwayAndBack& c : cases) {
        SCOPED_TRACE(c.name);
        freshMachine();
        desk::install();
        run([&] {
            // Three ticks first, so g_tick is 3 when the session goes away.
            for (int i = 0; i < 3; ++i) tick();
            const std::wstring tipBefore = sim::tray().entry.tip;
            for (const std::uintptr_t event : c.away) session(event);
            EXPECT_TRUE(sessionAway());

            const Activity away = Activity::now();
            // The temperature changes while away, so the 80 shown on return must come from a fresh
            // read.
            desk::g_gpuBehaviour.celsius = 80;
            for (int i = 0; i < 7; ++i) tick();  // ticks 4 to 10, a drive tick among them
            // The tick count goes on while away even though nothing is read.
            EXPECT_EQ(g_tick, 10);
            const Activity whileAway = Activity::now().since(away);
            EXPECT_TRUE(whileAway.none())
                << "GPU reads " << whileAway.gpuReads << ", device opens " << whileAway.deviceOpens << ", WMI queries "
                << whileAway.wmiQueries << ", tray calls " << whileAway.trayCalls << ", invalidations "
                << whileAway.invalidations;
            // The tray tooltip still shows the reading taken before leaving.
            EXPECT_EQ(std::wstring(sim::tray().entry.tip), tipBefore);

            const Activity beforeReturn = Activity::now();
            for (const std::uintptr_t event : c.back) session(event);
            EXPECT_FALSE(sessionAway());
            const Activity onReturn = Activity::now().since(beforeReturn);
            // Exactly one GPU read, even in the user-switch case with two return events.
            EXPECT_EQ(onReturn.gpuReads, 1) << "one refresh, at once";
            // Each drive pass opens each drive twice: once without access
            // rights to check it is still the same drive, once to read it.
            EXPECT_EQ(onReturn.deviceOpens, 2 * g_drives.size()) << "the drives are read too";
            EXPECT_EQ(onReturn.trayCalls, 1u);
            EXPECT_EQ(onReturn.invalidations, 1);
            // rfind with position 0 can only match at the start, so this checks that the tip
            // begins with the new GPU line.
            EXPECT_EQ(std::wstring(sim::tray().entry.tip).rfind(L"GPU   80", 0), 0u) << "the new reading is shown";

            // The drive passes keep their beat: tick 15, not a tick after the return.
            const Activity afterReturn = Activity::now();
            // Ticks 11 to 14 read the GPU each time and no drive; the fifth tick after them, tick
            // 15, makes the next drive pass.
            for (int i = 0; i < 4; ++i) tick();
            const Activity ticksAfter = Activity::now().since(afterReturn);
            EXPECT_EQ(ticksAfter.gpuReads, 4);
            EXPECT_EQ(ticksAfter.deviceOpens, 0u);
            tick();
            EXPECT_EQ(Activity::now().since(afterReturn).deviceOpens, 2 * g_drives.size());
        });
    }
}

TEST_F(SessionTest, AReturnWithoutAnAbsenceRefreshesNothingAndTheRegistrationEndsWithTheWidget) {
    // Counts before the run, so the checks measure only the registrations this run makes and
    // releases.
    const int sessionNoticesBefore = sim::liveSessionNotices();
    const int diskNoticesBefore = sim::liveDiskNotices();
    run([&] {
        EXPECT_TRUE(sim::hearsSessionChanges(widget()));
        // The run holds exactly one disk notice registration.
        EXPECT_EQ(sim::liveDiskNotices(), diskNoticesBefore + 1);
        const Activity before = Activity::now();
        // Return events with no absence before them must not start a refresh.
        for (const std::uintptr_t back : {win::kWtsSessionUnlock, win::kWtsConsoleConnect, win::kWtsRemoteConnect})
            session(back);
        EXPECT_TRUE(Activity::now().since(before).none());
    });
    // Once the run ends, its session and disk registrations are released.
    EXPECT_EQ(sim::liveSessionNotices(), sessionNoticesBefore);
    EXPECT_EQ(sim::liveDiskNotices(), diskNoticesBefore);
}

// At logon the session service may not be up: the registration is tried
// again once a minute until it holds.
TEST_F(SessionTest, ARegistrationThatFailedAtStartIsTriedAgainOnceAMinute) {
    // Session registration fails from start-up until it is turned back on below.
    sim::setSessionNoticesFail(true);
    const int before = sim::liveSessionNotices();
    run([&] {
        EXPECT_FALSE(sim::hearsSessionChanges(widget()));
        session(win::kWtsSessionLock);
        // Without a registration the lock is never delivered, so the program does not count as
        // away.
        EXPECT_FALSE(sessionAway()) << "an unregistered window hears nothing";
        // The first retry comes at the sixtieth tick and still fails.
        for (int i = 0; i < 60; ++i) tick();
        EXPECT_FALSE(sim::hearsSessionChanges(widget())) << "still failing at the first retry";
        sim::setSessionNoticesFail(false);
        // Registration now succeeds, but 59 ticks do not reach the next retry; the sixtieth tick
        // does, so retries come 60 ticks apart.
        for (int i = 0; i < 59; ++i) tick();
        EXPECT_FALSE(sim::hearsSessionChanges(widget())) << "retried before the minute was up";
        tick();
        EXPECT_TRUE(sim::hearsSessionChanges(widget()));
        // Another minute of ticks must not register a second time once the first has held.
        for (int i = 0; i < 60; ++i) tick();
        EXPECT_EQ(sim::liveSessionNotices(), before + 1) << "registered once";

        // Now registered, the lock is heard and the next tick reads nothing.
        session(win::kWtsSessionLock);
        const Activity away = Activity::now();
        tick();
        EXPECT_TRUE(Activity::now().since(away).none());
    });
    // The registration made by the retry is released with the widget too.
    EXPECT_EQ(sim::liveSessionNotices(), before);
}

// ---- Disks ------------------------------------------------------------------------

using DiskChangeTest = RunningAppTest;

TEST_F(DiskChangeTest, ADiskOrDeviceTreeChangeRequestsOneNewDiscovery) {
    run([&] {
        // The discovery run at start-up leaves no request outstanding.
        EXPECT_FALSE(driveRediscoveryRequested()) << "start-up's discovery answers everything before it";
        // Queries and events about other things ask for nothing.
        constexpr std::uintptr_t kDbtConfigChanged = 0x0018;
        constexpr std::uintptr_t kDbtDeviceQueryRemove = 0x8001;
        constexpr std::uintptr_t kDbtDeviceRemovePending = 0x8003;
        for (const std::uintptr_t event : {kDbtConfigChanged, kDbtDeviceQueryRemove, kDbtDeviceRemovePending})
            sim::broadcastDeviceChange(event);
        sim::pumpMessages();
        EXPECT_FALSE(driveRediscoveryRequested());

        // Pairs a delivery route with an event: a system-wide broadcast, or a notice to the disk
        // registration.
        struct Notice {
            const char* name;
            void (*deliver)(std::uintptr_t);
            std::uintptr_t event;
        };
        const Notice notices[] = {
            {"the device tree changed", sim::broadcastDeviceChange, win::kDbtDevNodesChanged},
            {"a volume arrived", sim::broadcastDeviceChange, win::kDbtDeviceArrival},
            {"a disk arrived", sim::announceDiskChange, win::kDbtDeviceArrival},
            {"a disk is gone", sim::announceDiskChange, win::kDbtDeviceRemoveComplete},
        };
        for (const Notice& n : notices) {
            SCOPED_TRACE(n.name);
            n.deliver(n.event);
            sim::pumpMessages();
            EXPECT_TRUE(driveRediscoveryRequested());
            // A drive pass runs the requested discovery and clears the request.
            refreshDriveTemps();
            EXPECT_FALSE(driveRediscoveryRequested()) << "the next drive pass takes it";
        }

        // A burst, as unplugging one disk brings: one discovery answers it all.
        sim::announceDiskChange(win::kDbtDeviceRemoveComplete);
        for (int i = 0; i < 4; ++i) sim::broadcastDeviceChange(win::kDbtDevNodesChanged);
        sim::pumpMessages();
        EXPECT_TRUE(driveRediscoveryRequested());
        refreshDriveTemps();
        EXPECT_FALSE(driveRediscoveryRequested());
    });
}

// Without its registration the widget still hears of the device tree, but
// not of a disk's own arrival.
TEST_F(DiskChangeTest, AWidgetThatCouldNotRegisterHearsOnlyTheBroadcasts) {
    // Disk notice registration fails, so the run adds no live registration.
    sim::setDiskNoticesFail(true);
    const int before = sim::liveDiskNotices();
    run([&] {
        EXPECT_EQ(sim::liveDiskNotices(), before);
        // A disk arrival sent to the registration cannot reach a widget that has none.
        sim::announceDiskChange(win::kDbtDeviceArrival);
        sim::pumpMessages();
        EXPECT_FALSE(driveRediscoveryRequested());
        // The device-tree broadcast still arrives and requests a discovery.
        sim::broadcastDeviceChange(win::kDbtDevNodesChanged);
        sim::pumpMessages();
        EXPECT_TRUE(driveRediscoveryRequested());
    });
}

}  // namespace
