// The whole run over the simulated machine: start-up order and results, the
// tick cadence, exit and shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/settings.h"
#include "app/shell_state.h"
#include "app/startup.h"
#include "app/widget_place.h"
#include "app/widget_window.h"
#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "tests/support/running_app.h"

namespace {

using plat::RegRoot;

// Temperature the fake NVML reports; tests change it while the program runs to see the next tick
// pick it up.
unsigned int g_fakeGpuTemp = 50;
// Counts nvmlShutdown calls, so a test can check that exit shuts the library down exactly once.
int g_fakeShutdowns = 0;
// Only its address is used, as the device handle the fake hands out.
int g_fakeDevice = 0;

// Each fake returns 0, NVML's success code, and fills its out-parameters with fixed values.
int fakeInit() { return 0; }
int fakeShutdown() {
    ++g_fakeShutdowns;
    return 0;
}
// Reports exactly one GPU.
int fakeCount(unsigned int* count) {
    *count = 1;
    return 0;
}
int fakeHandle(unsigned int, NvmlDevice* device) {
    *device = &g_fakeDevice;
    return 0;
}
int fakeTemperature(NvmlDevice, int, unsigned int* t) {
    *t = g_fakeGpuTemp;
    return 0;
}
// Copies the fixed name into the caller's buffer of the given length.
int fakeName(NvmlDevice, char* name, unsigned int length) {
    std::strncpy(name, "Test GPU", length);
    return 0;
}

// Registers a simulated library at the system32 nvml.dll path whose exports, looked up by name,
// are the fakes above.
void installFakeNvml() {
    sim::Library nvml;
    nvml.exports = {
        {"nvmlInit_v2", reinterpret_cast<void*>(&fakeInit)},
        {"nvmlShutdown", reinterpret_cast<void*>(&fakeShutdown)},
        {"nvmlDeviceGetCount_v2", reinterpret_cast<void*>(&fakeCount)},
        {"nvmlDeviceGetHandleByIndex_v2", reinterpret_cast<void*>(&fakeHandle)},
        {"nvmlDeviceGetTemperature", reinterpret_cast<void*>(&fakeTemperature)},
        {"nvmlDeviceGetName", reinterpret_cast<void*>(&fakeName)},
    };
    sim::addLibrary(L"C:\\Windows\\system32\\nvml.dll", nvml);
}

plat::WindowHandle theWidget() { return running_app::widget(); }

class RunTest : public running_app::RunningAppTest {
protected:
    // The fake's globals outlive each test, so they are reset here before every run.
    void SetUp() override {
        RunningAppTest::SetUp();
        g_fakeGpuTemp = 50;
        g_fakeShutdowns = 0;
    }
};

TEST_F(RunTest, FirstStartShowsTheTopmostWidgetAtTheFallbackPositionWithTheFirstReading) {
    installFakeNvml();
    sim::setScreenWidth(1920);
    bool checked = false;
    // The callback runs while the program is up; the checks after run look at what exit left
    // behind.
    const int code = run([&] {
        checked = true;
        const plat::WindowHandle widget = theWidget();
        ASSERT_NE(widget, nullptr);
        const sim::Window& w = *sim::window(widget);
        EXPECT_EQ(w.title, L"Ondravel");
        EXPECT_EQ(w.style, win::kWsPopup);
        EXPECT_EQ(w.exStyle, win::kWsExToolWindow | win::kWsExTopmost);
        EXPECT_TRUE(w.visible);
        EXPECT_TRUE(w.topmost);
        // One line (the GPU) after the first refresh: 22 + 14 pixels.
        EXPECT_EQ(w.rect, (plat::Rect{1720, 40, 1720 + 176, 40 + 36}));
        EXPECT_TRUE(w.hasRegion);
        // The window region is not the window's own size: 177 by 200 from the origin, with 14 by
        // 14 corner ellipses.
        EXPECT_EQ(w.regionRect, (plat::Rect{0, 0, 177, 200}));
        EXPECT_EQ(w.regionEllipseWidth, 14);
        EXPECT_EQ(w.regionEllipseHeight, 14);
        // Exactly one timer, id 1, at a 1000 ms period: the tick.
        ASSERT_EQ(w.timers.size(), 1u);
        EXPECT_EQ(w.timers[0].id, 1u);
        EXPECT_EQ(w.timers[0].periodMs, 1000u);

        const sim::TrayState& tray = sim::tray();
        ASSERT_TRUE(tray.exists);
        EXPECT_EQ(tray.entry.window, widget);
        EXPECT_EQ(tray.entry.id, 1u);
        EXPECT_EQ(tray.entry.flags, win::kNifMessage | win::kNifIcon | win::kNifTip | win::kNifShowTip);
        EXPECT_EQ(tray.entry.callbackMessage, 0x8001u);
        EXPECT_EQ(tray.entry.version, 4u);
        // The tip is the GPU label, padding, the fake's 50 and a degree Celsius sign.
        EXPECT_EQ(std::wstring(tray.entry.tip), L"GPU   50\u2103");
        // Added with the no-reading picture and "Ondravel", then the version,
        // then the first reading.
        ASSERT_GE(tray.calls.size(), 3u);
        EXPECT_EQ(tray.calls[0].message, win::kNimAdd);
        EXPECT_EQ(std::wstring(tray.calls[0].entry.tip), L"Ondravel");
        EXPECT_TRUE(tray.calls[0].iconLive);
        // The first icon was live when added but has been destroyed since, so the simulator no
        // longer knows it.
        EXPECT_EQ(sim::icon(tray.calls[0].entry.icon), nullptr) << "replaced by the first reading's picture";
        EXPECT_EQ(tray.calls[1].message, win::kNimSetVersion);
        EXPECT_EQ(tray.calls[2].message, win::kNimModify);
        EXPECT_EQ(sim::icon(tray.entry.icon)->texts.at(0).text, L"50");

        // Both classes: the widget's takes double-clicks and paints its own
        // background; the report's is button-face grey.
        const auto& classes = sim::registeredClasses();
        ASSERT_EQ(classes.size(), 2u);
        EXPECT_EQ(classes[0].windowClass.name, L"ODVWidget");
        EXPECT_EQ(classes[0].windowClass.style, win::kCsDblClks);
        EXPECT_EQ(classes[0].windowClass.background, 0);
        EXPECT_EQ(classes[1].windowClass.name, L"ODVReport");
        EXPECT_EQ(classes[1].windowClass.style, 0u);
        EXPECT_EQ(classes[1].windowClass.background, 16);
        EXPECT_NE(classes[0].windowClass.icon, nullptr);
        // Both classes use one shared icon handle.
        EXPECT_EQ(classes[1].windowClass.icon, classes[0].windowClass.icon);

        // The widget's lines are drawn in the one UI font made at start-up.
        plat::sendMessage(widget, win::kWmPaint, 0, 0);
        const sim::PaintRecord* paint = sim::lastPaint(widget);
        ASSERT_NE(paint, nullptr);
        ASSERT_FALSE(paint->texts.empty());
        EXPECT_EQ(paint->texts[0].font.face, L"Yu Gothic UI");
        EXPECT_EQ(paint->texts[0].font.height, 15);
        EXPECT_EQ(paint->texts[0].font.weight, 600);
        EXPECT_EQ(paint->texts[0].font.charset, 1u);

        EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey)) << "nothing is written at start-up";
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(sim::tray().exists) << "Exit removes the tray entry";
    EXPECT_EQ(g_fakeShutdowns, 1);
    // The instance mutex is gone after exit, which is what lets a later copy start.
    EXPECT_FALSE(sim::namedMutexExists(kInstanceMutexName));
}

// Stored zeros turn off the topmost ex-style and hide the widget, and the stored X and Y become
// its top-left corner.
TEST_F(RunTest, StoredSettingsDecideStylesVisibilityAndPlace) {
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, 0);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, 0);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingX, 300);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingY, 500);
    run([&] {
        const sim::Window& w = *sim::window(theWidget());
        EXPECT_EQ(w.exStyle, win::kWsExToolWindow);
        EXPECT_FALSE(w.topmost);
        EXPECT_FALSE(w.visible);
        EXPECT_EQ(w.rect.left, 300);
        EXPECT_EQ(w.rect.top, 500);
        ASSERT_TRUE(sim::tray().exists) << "a hidden widget keeps the tray entry";
        EXPECT_EQ(w.timers.size(), 1u) << "the timer runs for a hidden widget too";

        // Ticks go on while hidden: each one modifies the tray entry.
        const std::size_t calls = sim::tray().calls.size();
        plat::sendMessage(theWidget(), win::kWmTimer, kTimerId, 0);
        plat::sendMessage(theWidget(), win::kWmTimer, kTimerId, 0);
        EXPECT_EQ(sim::tray().calls.size(), calls + 2);
        EXPECT_EQ(sim::tray().calls.back().message, win::kNimModify);
    });
}

TEST_F(RunTest, TicksReadTheDrivesOnEveryFifthTickOnly) {
    sim::addDevice(L"\\\\.\\PhysicalDrive0", sim::Device{});
    run([&] {
        for (int tick = 1; tick <= 10; ++tick) {
            // Logs are cleared before each tick so that each check sees only that tick's device
            // opens; of ten ticks only the 5th and 10th open the drive.
            sim::clearDeviceLogs();
            plat::sendMessage(theWidget(), win::kWmTimer, kTimerId, 0);
            SCOPED_TRACE(tick);
            // g_tick counts timer messages from start, so after the n-th tick it equals n.
            EXPECT_EQ(g_tick, tick);
            EXPECT_EQ(!sim::deviceOpenLog().empty(), tick % 5 == 0);
        }
    });
}

TEST_F(RunTest, TheGpuReadingFollowsEveryTick) {
    installFakeNvml();
    run([&] {
        g_fakeGpuTemp = 90;
        // One tick after changing the fake's value is enough for both the tip and the icon's drawn
        // number to show 90.
        plat::sendMessage(theWidget(), win::kWmTimer, kTimerId, 0);
        EXPECT_EQ(std::wstring(sim::tray().entry.tip), L"GPU   90\u2103");
        EXPECT_EQ(sim::icon(sim::tray().entry.icon)->texts.at(0).text, L"90");
    });
}

TEST_F(RunTest, ASecondCopyEndsAtOnceAndTouchesNothing) {
    // The mutex already exists, as if another copy held it, so runOndravel returns 0 before any
    // class, window, tray entry, drive, WMI connection, library load or settings key.
    sim::addNamedMutex(kInstanceMutexName);
    installFakeNvml();
    sim::addDevice(L"\\\\.\\PhysicalDrive0", sim::Device{});
    EXPECT_EQ(runOndravel(), 0);
    EXPECT_TRUE(sim::windowsOfClass(kWidgetClass).empty());
    EXPECT_TRUE(sim::registeredClasses().empty());
    EXPECT_FALSE(sim::tray().exists);
    EXPECT_TRUE(sim::tray().calls.empty());
    EXPECT_TRUE(sim::deviceOpenLog().empty());
    EXPECT_TRUE(sim::wmiConnectLog().empty());
    EXPECT_TRUE(sim::libraryLoadLog().empty());
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey));
}

TEST_F(RunTest, AfterExitANewCopyStartsNormally) {
    EXPECT_EQ(run([] {}), 0);
    EXPECT_FALSE(sim::namedMutexExists(kInstanceMutexName));
    // freshMachine resets the simulation between the two runs; the mutex check above shows the
    // first copy released it.
    freshMachine();
    bool started = false;
    EXPECT_EQ(run([&] { started = theWidget() != nullptr; }), 0);
    EXPECT_TRUE(started);
}

// The stored place is kept when the widget there can be seen and grabbed: a
// strip of 48 x 18 pixels of its top band (176 x 36, the one-line widget)
// inside one monitor's work area. Each edge is tried at the last place that
// counts and one pixel further out.
TEST(WidgetStartPosition, StoredPlacesWithinReachAreKeptOthersFallBack) {
    // A plain TEST with no fixture, so it resets the simulator itself.
    sim::reset();
    sim::setScreenWidth(1920);
    // A second monitor left of the primary, 56 pixels shorter; the primary's
    // taskbar takes its bottom 40 rows.
    sim::setMonitors({plat::Rect{-1280, 0, 0, 1024}, plat::Rect{0, 0, 1920, 1080}});
    // Index 1 is the primary here: its work area stops at row 1040, so rows 1040 to 1080 don't
    // count as reach.
    sim::setWorkArea(1, plat::Rect{0, 0, 1920, 1040});
    // Casts a signed coordinate to the unsigned form settings store, e.g. -1000 to 0xFFFFFC18.
    const auto at = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // The same fallback as the first-start test on a 1920-wide screen.
    constexpr plat::Point kFallback{1720, 40};
    struct Case {
        const char* name;
        std::uint32_t x;
        std::uint32_t y;
        plat::Point expected;
    };
    // Worked edge: x = -1280 - 176 + 48 = -1408 puts the widget's right edge at -1232, 48 columns
    // inside the left monitor; y = 1040 - 18 = 1022 leaves 18 rows of the band above the work
    // area's bottom.
    const Case cases[] = {
        {"nothing stored", kNoPosition, kNoPosition, kFallback},
        {"only X tells whether a place is stored", kNoPosition, 300, kFallback},
        {"X without Y: the widget far above every screen", 100, kNoPosition, kFallback},

        {"fully on the primary", 100, 200, {100, 200}},
        {"fully on the second monitor", at(-1000), 100, {-1000, 100}},
        {"spanning both monitors", at(-100), 300, {-100, 300}},
        {"spanning both monitors near their bottoms", at(-100), 1000, {-100, 1000}},

        {"48 columns on the desktop's left edge", at(-1280 - 176 + 48), 300, {-1280 - 176 + 48, 300}},
        {"47 columns on the desktop's left edge", at(-1280 - 176 + 47), 300, kFallback},
        {"18 rows on the top edge", 300, at(-18), {300, -18}},
        {"17 rows on the top edge", 300, at(-19), kFallback},
        {"48 columns on the right edge", 1920 - 48, 500, {1920 - 48, 500}},
        {"47 columns on the right edge", 1920 - 47, 500, kFallback},
        {"a single column on the right edge, as no one can grab", 1919, 500, kFallback},
        {"18 rows above the taskbar", 300, 1040 - 18, {300, 1040 - 18}},
        {"17 rows above the taskbar", 300, 1040 - 17, kFallback},
        {"on the taskbar, on the monitor but out of reach", 300, 1045, kFallback},
        {"18 rows on the second monitor's bottom edge", at(-1000), 1024 - 18, {-1000, 1024 - 18}},
        {"the top band above the screen, only lower lines' rows on it", 300, at(-40), kFallback},
        {"past the left and top edges at once, a corner strip left",
         at(-1280 - 176 + 50),
         at(-16),
         {-1280 - 176 + 50, -16}},

        {"touching the desktop's left edge from outside", at(-1280 - 176), 300, kFallback},
        {"touching the right edge from outside", 1920, 500, kFallback},
        {"below the second monitor, clear of the primary", at(-1000), 1050, kFallback},
        {"on a monitor that is gone", 5000, 100, kFallback},
        {"at the end of the coordinate range", at(0x7FFFFFFF), at(0x7FFFFFFF), kFallback},
        {"just after the sentinel", 0x80000001u, 100, kFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored values go in as the raw unsigned numbers read from settings.
        const plat::Point p = widgetStartPosition(c.x, c.y);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }

    // When the monitors cannot be read, nothing tells that the stored place
    // is out of reach: it is kept, as it always was.
    for (const std::size_t failing : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(failing == 1 ? "EnumDisplayMonitors fails" : "GetMonitorInfoW fails");
        sim::startCounting(sim::FaultPlan{failing, 1});
        const plat::Point p = widgetStartPosition(5000, 100);
        sim::stopCounting();
        // Makes sure the planned failure really happened, so the kept place comes from the fault
        // path.
        ASSERT_NE(sim::failedCall(), nullptr);
        EXPECT_EQ(p, (plat::Point{5000, 100}));
    }
    // An empty monitor list also keeps the stored place rather than falling back.
    sim::setMonitors({});
    EXPECT_EQ(widgetStartPosition(5000, 100), (plat::Point{5000, 100})) << "no monitor at all is no answer either";
}

}  // namespace
