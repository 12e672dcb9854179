// The release package as a user meets it: unpacked into its own folder under
// Program Files (scripts/e2e.sh does that before the driver starts), started
// from there, seen on the desktop and in the notification area, and ended
// from the tray icon's menu with the mouse.
#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "e2e_config.h"
#include "e2e_fixture.h"
#include "tray_area.h"
#include "user_input.h"
#include "wait_until.h"

namespace e2e {
namespace {

using PackageE2e = E2eTest;

std::wstring lowerCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// The names of the files and folders directly in `folder`, sorted.
std::vector<std::wstring> entriesOf(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// The centre of the tray icon, found by the colour of its background, in
// screen coordinates.
std::optional<POINT> trayIconCentre(COLORREF background) {
    const auto area = trayArea();
    if (!area) return std::nullopt;
    const Capture tray = Capture::ofScreen(*area);
    const auto icon = tray.boundsOf(background);
    if (!icon) return std::nullopt;
    return POINT{area->left + (icon->left + icon->right) / 2, area->top + (icon->top + icon->bottom) / 2};
}

TEST_F(PackageE2e, UnpackedIntoProgramFilesItStartsShowsItselfAndExitsFromTheTrayMenu) {
    const std::wstring exe = paths().installedExe;
    const std::wstring folder = folderOf(exe);
    ASSERT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no unpacked package at " << std::string(exe.begin(), exe.end()) << " (scripts/e2e.sh unpacks it)";
    const std::wstring programFiles = programFilesPath();
    ASSERT_FALSE(programFiles.empty());
    EXPECT_EQ(lowerCase(folder), lowerCase(programFiles + L"\\Ondravel"))
        << "not where the guide tells users to put it";
    EXPECT_EQ(entriesOf(folder), (std::vector<std::wstring>{L"README.ja.md", L"README.md", L"ondravel.exe"}))
        << "the package holds other files than the program and its two guides";

    // A user with an NVIDIA card has its library in the system directory.
    installFakeNvml();
    setGpuTemp(62);
    AppProcess app;
    app.useExecutable(exe);
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(IsWindowVisible(widget));
    std::optional<POINT> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconCentre(kIconCool)).has_value(); }, kTickTimeoutMs))
        << "the tray shows no icon of the program";
    captureWidget(widget, L"widget");

    // The right mouse button on the tray icon, pressed and released there.
    const PointerPutBack putBack;
    ASSERT_TRUE(mouseAt(*icon, 0));
    ASSERT_TRUE(mouseAt(*icon, MOUSEEVENTF_RIGHTDOWN));
    ASSERT_TRUE(mouseAt(*icon, MOUSEEVENTF_RIGHTUP));
    HWND menu = waitForMenu(app);
    ASSERT_NE(menu, nullptr) << "a right-click on the tray icon opened no menu";
    // What the user sees now: the menu under the pointer on the tray icon.
    RECT menuRect{};
    ASSERT_TRUE(GetWindowRect(menu, &menuRect));
    Sleep(300);
    const RECT tray = trayArea().value_or(menuRect);
    RECT trayAndMenu{};
    UnionRect(&trayAndMenu, &menuRect, &tray);
    Capture::ofScreen(trayAndMenu).saveBmp(artifactPath(L"tray-and-menu.bmp"));

    // "終了" is the last item: a click just above the menu's bottom edge.
    const POINT exitItem{(menuRect.left + menuRect.right) / 2, menuRect.bottom - 8};
    ASSERT_TRUE(mouseAt(exitItem, 0));
    ASSERT_TRUE(mouseAt(exitItem, MOUSEEVENTF_LEFTDOWN));
    ASSERT_TRUE(mouseAt(exitItem, MOUSEEVENTF_LEFTUP));

    DWORD exitCode = 1;
    ASSERT_TRUE(app.waitForExit(kExitTimeoutMs, exitCode)) << "the program does not end when 終了 is clicked";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(trayEntryExists(widget)) << "the tray entry outlived the program";
    EXPECT_TRUE(waitForNoTrayIcon(L"tray-after-exit")) << "the tray still draws the icon";
    EXPECT_EQ(countWidgetWindows(), 0);
    EXPECT_FALSE(instanceMutexExists());
}

}  // namespace
}  // namespace e2e
