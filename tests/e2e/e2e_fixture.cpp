/*
 * Gives each end-to-end test a clean start: no leftover copy of the program, no settings or test
 * keys, and no GPU library in the system directory. It also starts the program and waits through
 * start-up. The tray icon's state is read by screenshotting the notification area and looking for
 * a solid block of one band's colour while the other bands are absent. Every wait polls until the
 * program's next tick has had time to show.
 */
#include "e2e_fixture.h"

#include "e2e_config.h"
#include "test_registry.h"
#include "tray_area.h"
#include "wait_until.h"

namespace e2e {
namespace {

// The tray draws the 32 × 32 icon at the small icon size (16 × 16) or larger;
// white digits cover part of it, so its background leaves at least this many
// pixels in a block at least this wide and tall.
constexpr int kMinIconPixels = 64;
constexpr int kMinIconSide = 10;

// bounds is empty when the colour does not appear. A 16 × 16 icon has 256 pixels, so a background
// minus its digits still easily passes 64 pixels in a 10 × 10 box.
bool showsIconBlock(const Capture& tray, COLORREF colour) {
    const auto bounds = tray.boundsOf(colour);
    return bounds && tray.count(colour) >= kMinIconPixels && bounds->right - bounds->left >= kMinIconSide &&
           bounds->bottom - bounds->top >= kMinIconSide;
}

}  // namespace

// The rectangle is in screen coordinates, which captureWidget relies on.
WidgetFacts widgetFacts(HWND widget) {
    WidgetFacts facts;
    GetWindowRect(widget, &facts.rect);
    facts.style = GetWindowLongW(widget, GWL_STYLE);
    facts.exStyle = GetWindowLongW(widget, GWL_EXSTYLE);
    facts.visible = IsWindowVisible(widget) != FALSE;
    return facts;
}

void E2eTest::SetUp() {
    // Each check comes before any cleanup so that a copy still running is reported, not raced.
    ASSERT_EQ(countWidgetWindows(), 0) << "a copy of the program from an earlier test is still running";
    ASSERT_TRUE(deleteUserKey(kSettingsKey));
    ASSERT_TRUE(deleteUserKey(kTestKey));
    removeFakeNvml();
    ASSERT_EQ(GetFileAttributesW(systemNvmlPath().c_str()), INVALID_FILE_ATTRIBUTES)
        << "cannot remove the GPU library left in the system directory";
}

void E2eTest::TearDown() {
    // Each test's AppProcess objects have already ended their copies.
    deleteUserKey(kSettingsKey);
    deleteUserKey(kTestKey);
    removeFakeNvml();
}

void E2eTest::installFakeNvml() {
    // FALSE lets the copy overwrite a library that is already there.
    ASSERT_TRUE(CopyFileW(paths().nvmlDll.c_str(), systemNvmlPath().c_str(), FALSE))
        << "cannot copy the stand-in GPU library, error " << GetLastError();
}

void E2eTest::removeFakeNvml() { removeWhenFree(systemNvmlPath()); }

HWND E2eTest::startApp(AppProcess& app) {
    const std::wstring error = app.start();
    EXPECT_TRUE(error.empty()) << std::string(error.begin(), error.end());
    // With no process started there is no widget to wait for.
    if (!error.empty()) return nullptr;
    HWND widget = app.waitForWidget();
    EXPECT_NE(widget, nullptr) << "no widget window appeared; the program "
                               << (app.running() ? "is still running" : "has ended");
    // The window exists before it is shown and before the tray entry is
    // added; the entry marks the end of that part of start-up.
    if (widget != nullptr) {
        EXPECT_TRUE(waitForTrayEntry(widget)) << "start-up added no tray entry";
    }
    return widget;
}

bool E2eTest::waitForTrayEntry(HWND widget) {
    return waitUntil([&] { return trayEntryExists(widget); }, kTickTimeoutMs);
}

void E2eTest::setGpuTemp(std::uint32_t celsius) { ASSERT_TRUE(writeUserDword(kTestKey, kGpuTempValue, celsius)); }

Capture E2eTest::captureWidget(HWND widget, const std::wstring& suffix) {
    // Copies the screen under the window's rectangle, so whatever is drawn on top appears in the
    // shot.
    const Capture shot = Capture::ofScreen(widgetFacts(widget).rect);
    EXPECT_TRUE(shot.saveBmp(artifactPath(suffix + L".bmp"))) << "cannot save the widget screenshot";
    return shot;
}

Capture E2eTest::captureTray(const std::wstring& suffix) {
    const auto area = trayArea();
    // With no notification area an empty capture comes back, which the waits below treat as not
    // yet.
    if (!area) return {};
    const Capture shot = Capture::ofScreen(*area);
    shot.saveBmp(artifactPath(suffix + L".bmp"));
    return shot;
}

bool E2eTest::waitForTrayIconColour(COLORREF expected, const std::wstring& suffix, std::vector<std::uint32_t>* icon) {
    return waitUntil(
        [&] {
            const Capture tray = captureTray(suffix);
            if (tray.empty() || !showsIconBlock(tray, expected)) return false;
            // A block of another band's colour, such as the previous reading's icon not yet
            // redrawn, keeps the wait going.
            for (COLORREF other : {kIconCool, kIconWarm, kIconHot}) {
                if (other != expected && showsIconBlock(tray, other)) return false;
            }
            // boundsOf cannot be empty here, since showsIconBlock has just found the colour.
            if (icon != nullptr) *icon = tray.region(*tray.boundsOf(expected));
            return true;
        },
        kTickTimeoutMs, 200);
}

bool E2eTest::waitForNoTrayIcon(const std::wstring& suffix) {
    return waitUntil(
        [&] {
            const Capture tray = captureTray(suffix);
            for (COLORREF band : {kIconCool, kIconWarm, kIconHot}) {
                // An empty capture counts as showing no icon.
                if (!tray.empty() && showsIconBlock(tray, band)) return false;
            }
            return true;
        },
        kTickTimeoutMs, 200);
}

}  // namespace e2e
