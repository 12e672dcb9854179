// スタートアップに登録, chosen in the running program. The program runs from
// its build folder, which Wine reports as the user's with full control (as it
// reports every folder): a place others than administrators can change. So
// the program must refuse: a warning owned by the widget for every choice, no
// logon task, and the program goes on answering throughout.
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "wait_until.h"

namespace e2e {
namespace {

constexpr WPARAM kStartupCommand = 105;
constexpr wchar_t kRefusalTitle[] = L"Ondravel";
constexpr wchar_t kPlaceRefusal[] =
    L"このプログラムは管理者以外でも書き換えられる場所にあるため、スタートアップに登録できません。\n"
    L"C:\\Program Files\\Ondravel など、管理者だけが変更できるフォルダーにインストールしてから登録してください。";

// The message boxes (dialog class "#32770") titled "Ondravel" that belong to
// the program's process.
std::vector<HWND> warningsOf(const AppProcess& app) {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{app.id(), {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (owner == s.process && std::wstring(className) == L"#32770" && windowTitle(window) == kRefusalTitle)
                s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The box's message: the longest text of its static controls (the icon's
// static has none).
std::wstring messageOf(HWND box) {
    std::wstring longest;
    for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
         child = FindWindowExW(box, child, L"Static", nullptr)) {
        const std::wstring text = textOf(child).value_or(L"");
        if (text.size() > longest.size()) longest = text;
    }
    return longest;
}

bool answers(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored) != 0;
}

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::vector<BYTE> user(256, 0);
    DWORD size = 0;
    std::wstring sid;
    LPWSTR text = nullptr;
    if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The Task Scheduler keeps each task of the root folder as a file of its name
// in the system's Tasks folder.
bool taskFileExists(const std::wstring& name) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    return GetFileAttributesW((std::wstring(system) + L"\\Tasks\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

using StartWithWindowsE2e = E2eTest;

TEST_F(StartWithWindowsE2e, FromAFolderOthersCanChangeTheProgramWarnsOnceEachTimeAndRegistersNothing) {
    AppProcess app;
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);
    const std::wstring sid = currentUserSid();
    ASSERT_FALSE(sid.empty());
    const std::wstring task = L"Ondravel (" + sid + L")";

    for (int choice = 1; choice <= 2; ++choice) {
        SCOPED_TRACE(choice);
        ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kStartupCommand, 0));
        std::vector<HWND> boxes;
        ASSERT_TRUE(waitUntil([&] { return !(boxes = warningsOf(app)).empty(); }, kTickTimeoutMs))
            << "no warning appeared";
        // Give a second box, if one were coming, the time to appear.
        Sleep(500);
        boxes = warningsOf(app);
        ASSERT_EQ(boxes.size(), 1u) << "one warning per refusal";
        const HWND box = boxes.front();
        EXPECT_EQ(GetWindow(box, GW_OWNER), widget) << "the warning is not owned by the widget";
        EXPECT_EQ(messageOf(box), kPlaceRefusal);
        RECT area{};
        ASSERT_TRUE(GetWindowRect(box, &area));
        const Capture shot = Capture::ofScreen(area);
        EXPECT_TRUE(shot.saveBmp(artifactPath(L"startup-refused-" + std::to_wstring(choice) + L".bmp")));

        // The box runs a loop of its own: the program answers while it shows.
        EXPECT_TRUE(answers(widget));
        EXPECT_FALSE(taskFileExists(task));
        EXPECT_FALSE(taskFileExists(L"Ondravel"));

        ASSERT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0));
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }, kTickTimeoutMs)) << "the warning did not close";
    }
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(answers(widget));
    EXPECT_TRUE(waitForTrayEntry(widget));
    EXPECT_FALSE(taskFileExists(task));
}

}  // namespace
}  // namespace e2e
