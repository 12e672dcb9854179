// The report window of the running program: opened from the menu commands,
// its text read back from the text box, copied through the real clipboard,
// switched to the other report and closed again.
#include <cwchar>
#include <optional>
#include <string>

#include "e2e_fixture.h"
#include "app_process.h"
#include "wait_until.h"

namespace e2e {
namespace {

constexpr int kCopyButton = 202;
constexpr int kCloseButton = 203;

bool emptyClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    const bool emptied = EmptyClipboard() != FALSE;
    CloseClipboard();
    return emptied;
}

std::optional<std::wstring> clipboardText() {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Another process's block: read no further than its own size, so
            // a text without its zero fails the comparison instead of
            // reading past the block.
            text = std::wstring(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool click(HWND report, int buttonId) {
    HWND button = GetDlgItem(report, buttonId);
    DWORD_PTR ignored = 0;
    return button != nullptr &&
           SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored) != 0;
}

using ReportsE2e = E2eTest;

TEST_F(ReportsE2e, MenuCommandsShowCopySwitchAndCloseTheReportWindow) {
    installFakeNvml();
    setGpuTemp(50);
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kTempReportCommand, 0));
    HWND report = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (report = reportWindowOf(app, kTempTitle)) != nullptr; }, kTickTimeoutMs))
        << "no report window titled 温度の詳細";
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(report) != FALSE; }, kTickTimeoutMs));
    EXPECT_EQ(GetWindowLongW(report, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

    HWND textBox = textBoxOf(report);
    ASSERT_NE(textBox, nullptr);
    const std::wstring shown = textOf(textBox).value_or(L"");
    EXPECT_TRUE(startsWith(shown, L"温度詳細  (")) << "first line: " << shown.substr(0, shown.find(L'\r'));
    EXPECT_NE(shown.find(L"\r\n[GPU]\r\n"), std::wstring::npos);
    EXPECT_NE(shown.find(L"\r\n  Ondravel Test GPU : 50 ℃\r\n"), std::wstring::npos) << "no line of the stand-in GPU";

    // Give the window a moment to paint before its picture is taken.
    Sleep(500);
    RECT area{};
    ASSERT_TRUE(GetWindowRect(report, &area));
    const Capture shot = Capture::ofScreen(area);
    EXPECT_TRUE(shot.saveBmp(artifactPath(L"report-temperature.bmp")));
    EXPECT_GT(shot.count(GetSysColor(COLOR_BTNFACE)), 0) << "the report window was not drawn";

    // Copy: the clipboard gets exactly what the text box shows.
    ASSERT_TRUE(emptyClipboard());
    ASSERT_TRUE(click(report, kCopyButton));
    std::optional<std::wstring> copied;
    EXPECT_TRUE(waitUntil([&] { return (copied = clipboardText()).has_value(); }, kTickTimeoutMs))
        << "nothing arrived on the clipboard";
    EXPECT_EQ(copied.value_or(L""), textOf(textBox).value_or(L"?"));

    // The other report re-uses the same window under its own title.
    ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kSpecReportCommand, 0));
    EXPECT_TRUE(waitUntil([&] { return windowTitle(report) == kSpecTitle; }, kTickTimeoutMs))
        << "title " << windowTitle(report).size() << " characters";
    EXPECT_TRUE(IsWindow(report));
    EXPECT_EQ(reportWindowOf(app, kTempTitle), nullptr);
    EXPECT_EQ(textBoxOf(report), textBox);
    EXPECT_TRUE(
        waitUntil([&] { return startsWith(textOf(textBox).value_or(L""), L"PCスペック詳細"); }, kTickTimeoutMs));
    const Capture specShot = Capture::ofScreen(area);
    EXPECT_TRUE(specShot.saveBmp(artifactPath(L"report-hardware.bmp")));

    // Close: the window goes, the program stays.
    ASSERT_TRUE(click(report, kCloseButton));
    EXPECT_TRUE(waitUntil([&] { return IsWindow(report) == FALSE; }, kTickTimeoutMs)) << "the report stays open";
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(IsWindow(widget));
    // A new open after closing makes a new window.
    ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kTempReportCommand, 0));
    EXPECT_TRUE(waitUntil([&] { return reportWindowOf(app, kTempTitle) != nullptr; }, kTickTimeoutMs));
}

}  // namespace
}  // namespace e2e
