// The common ground of every end-to-end test: a clean registry, no copy of the
// program running, and the stand-in GPU library installed only on request.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_process.h"
#include "screen_capture.h"

namespace e2e {

// Colours of the program's display, RGB.
inline constexpr COLORREF kWidgetBackground = RGB(24, 26, 33);
inline constexpr COLORREF kIconCool = RGB(28, 30, 38);    // below 75 °C and no reading
inline constexpr COLORREF kIconWarm = RGB(196, 110, 20);  // 75 up to below 85 °C
inline constexpr COLORREF kIconHot = RGB(176, 42, 42);    // from 85 °C
inline constexpr COLORREF kTextNormal = RGB(235, 238, 245);
inline constexpr COLORREF kTextWarm = RGB(255, 190, 100);
inline constexpr COLORREF kTextHot = RGB(255, 120, 110);
inline constexpr COLORREF kTextMissing = RGB(200, 200, 200);

inline constexpr int kWidgetWidth = 176;
constexpr int widgetHeightFor(int lines) { return 22 * lines + 14; }

// Bounds for waiting on the program's one-second timer.
inline constexpr DWORD kTickTimeoutMs = 5000;

struct WidgetFacts {
    RECT rect{};
    LONG style = 0;
    LONG exStyle = 0;
    bool visible = false;
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};
WidgetFacts widgetFacts(HWND widget);

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the stand-in nvml.dll into the system directory, where the
    // program looks for the GPU library.
    void installFakeNvml();

    // Starts a copy and waits for its widget and its tray entry; fails the
    // test when any of these does not happen.
    HWND startApp(AppProcess& app);

    // The tray entry is added just after the widget window is created, so a
    // test waits for it rather than expecting it at once.
    bool waitForTrayEntry(HWND widget);

    // Sets the stand-in GPU's temperature; the program sees it on its next tick.
    void setGpuTemp(std::uint32_t celsius);

    // Screenshot of the widget (saved as an artefact with the suffix).
    Capture captureWidget(HWND widget, const std::wstring& suffix);
    // Screenshot of the notification area (saved likewise); empty when the
    // shell shows none.
    Capture captureTray(const std::wstring& suffix);

    // Waits until the tray shows a block of the icon colour (the icon's
    // background) and none of the other bands' colours.
    // On success the icon's pixels (its background's bounding box) are left
    // in *icon when given.
    bool waitForTrayIconColour(COLORREF expected, const std::wstring& suffix,
                               std::vector<std::uint32_t>* icon = nullptr);
    // Waits until the tray draws no icon of any band's colour.
    bool waitForNoTrayIcon(const std::wstring& suffix);

private:
    void removeFakeNvml();
};

}  // namespace e2e
