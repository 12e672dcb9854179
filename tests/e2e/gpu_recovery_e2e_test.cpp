// The GPU line follows the GPU library while the program runs: a GPU the
// library reports lost (a driver reset) comes back without a restart, through
// a fresh initialisation, and a library installed after start-up is found.
#include <cstdint>
#include <optional>

#include "e2e_fixture.h"
#include "test_registry.h"
#include "wait_until.h"

namespace e2e {
namespace {

using GpuRecoveryE2e = E2eTest;

// The first line's band inside the widget, where the GPU line stands.
RECT firstLineBand(const Capture& widget) { return RECT{12, 7, widget.width() - 8, 29}; }
constexpr int kMinTextPixels = 3;

// After a loss the program waits 5 s before it initialises the library again
// (longer while the GPU stays lost); a missing library is looked for again
// 10 s after start-up, then 20 s after that.
constexpr DWORD kRecoveryTimeoutMs = 30000;
constexpr DWORD kLibraryFoundTimeoutMs = 45000;

bool firstLineIn(HWND widget, COLORREF colour, const wchar_t* suffix, DWORD timeoutMs = kTickTimeoutMs) {
    return waitUntil(
        [&] {
            const Capture shot = Capture::ofScreen(widgetFacts(widget).rect);
            if (shot.count(colour, firstLineBand(shot)) < kMinTextPixels) return false;
            shot.saveBmp(artifactPath(suffix));
            return true;
        },
        timeoutMs, 200);
}

std::uint32_t counter(const wchar_t* name) { return readUserDword(kTestKey, name).value_or(0); }

TEST_F(GpuRecoveryE2e, TheGpuLineComesBackAfterTheGpuWasLostWithoutARestart) {
    installFakeNvml();
    setGpuTemp(50);
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(firstLineIn(widget, kTextNormal, L"gpu-before-loss.bmp")) << "no GPU reading to begin with";
    const int height = widgetFacts(widget).height();

    // A driver reset: the GPU falls off the bus. Its line stays, without a
    // reading, and the library is shut down.
    ASSERT_TRUE(writeUserDword(kTestKey, kGpuLostValue, 1));
    EXPECT_TRUE(firstLineIn(widget, kTextMissing, L"gpu-lost.bmp")) << "the GPU line does not show the loss";
    EXPECT_TRUE(waitUntil([] { return counter(kShutdownCallsValue) == 1; }, kTickTimeoutMs))
        << "the library was not shut down";
    EXPECT_EQ(widgetFacts(widget).height(), height) << "the GPU line must stay";

    // Back: the stand-in refuses every handle from before the loss, so only
    // a fresh initialisation reads again.
    ASSERT_TRUE(writeUserDword(kTestKey, kGpuLostValue, 0));
    setGpuTemp(80);
    EXPECT_TRUE(firstLineIn(widget, kTextWarm, L"gpu-recovered.bmp", kRecoveryTimeoutMs))
        << "the GPU line did not come back";
    EXPECT_GE(counter(kInitCallsValue), 2u);
    EXPECT_TRUE(app.running());
}

TEST_F(GpuRecoveryE2e, ALibraryInstalledAfterStartUpIsFound) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const int height = widgetFacts(widget).height();
    EXPECT_EQ(counter(kInitCallsValue), 0u);

    // The driver is installed while the program runs.
    installFakeNvml();
    setGpuTemp(50);
    EXPECT_TRUE(waitUntil([&] { return widgetFacts(widget).height() == height + 22; }, kLibraryFoundTimeoutMs))
        << "no GPU line appeared; height " << widgetFacts(widget).height() << ", " << height << " before";
    EXPECT_TRUE(firstLineIn(widget, kTextNormal, L"gpu-found-later.bmp")) << "the GPU line has no reading";
    EXPECT_EQ(counter(kInitCallsValue), 1u);
}

}  // namespace
}  // namespace e2e
