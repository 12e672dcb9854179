// The program runs elevated, at every logon without a prompt. Libraries
// planted in the folder it was started from (Downloads, the Desktop), under
// the names of libraries that it or the system loads by name, must never be
// loaded: not at start, and not while the reports are built.
#include <optional>
#include <string>
#include <vector>

#include "e2e_config.h"
#include "e2e_fixture.h"
#include "app_process.h"
#include "test_registry.h"
#include "wait_until.h"

namespace e2e {
namespace {

// dxgi.dll and cfgmgr32.dll are loaded at run time (the graphics adapters of
// the hardware report; the GPU's power state), as is wtsapi32.dll (the
// session's lock notices); nvml.dll is the GPU library, and uxtheme.dll and
// dwmapi.dll are loaded by the system's own window code.
constexpr const wchar_t* kPlantedNames[] = {L"dxgi.dll",    L"nvml.dll",   L"cfgmgr32.dll",
                                            L"uxtheme.dll", L"dwmapi.dll", L"wtsapi32.dll"};

// A folder of the user's holding a copy of the program and the planted
// libraries; removed again with everything in it.
class PlantedFolder {
public:
    PlantedFolder() {
        wchar_t temp[MAX_PATH] = {};
        const DWORD length = GetTempPathW(MAX_PATH, temp);
        if (length == 0 || length >= MAX_PATH) return;
        dir_ = std::wstring(temp, length) + L"OndravelPlanted" + std::to_wstring(GetCurrentProcessId());
        if (!CreateDirectoryW(dir_.c_str(), nullptr)) dir_.clear();
    }
    ~PlantedFolder() {
        if (dir_.empty()) return;
        for (const std::wstring& file : files_) removeWhenFree(file);
        RemoveDirectoryW(dir_.c_str());
    }
    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;

    bool made() const { return !dir_.empty(); }
    const std::wstring& dir() const { return dir_; }
    std::wstring path(const std::wstring& name) const { return dir_ + L"\\" + name; }
    bool put(const std::wstring& from, const std::wstring& name) {
        files_.push_back(path(name));
        return CopyFileW(from.c_str(), files_.back().c_str(), FALSE) != FALSE;
    }

private:
    std::wstring dir_;
    std::vector<std::wstring> files_;
};

std::optional<std::uint32_t> mark(const std::wstring& library) {
    return readUserDword(kTestKey, plantedMark(library).c_str());
}

bool waitForText(HWND textBox, const std::wstring& start) {
    return waitUntil([&] { return startsWith(textOf(textBox).value_or(L""), start); }, kTickTimeoutMs);
}

using PlantedLibrariesE2e = E2eTest;

TEST_F(PlantedLibrariesE2e, NoLibraryBesideTheProgramIsLoadedAtStartOrForTheReports) {
    PlantedFolder folder;
    ASSERT_TRUE(folder.made());
    ASSERT_TRUE(folder.put(paths().ondravelExe, L"ondravel.exe"));
    for (const wchar_t* name : kPlantedNames) ASSERT_TRUE(folder.put(paths().plantedDll, name)) << "cannot plant";

    // The trap works: a search that reaches the folder loads the planted copy
    // rather than the system's library of that name, and the copy leaves its
    // mark. Under Wine this needs WINEDLLOVERRIDES=...=n,b for these names
    // (scripts/e2e.sh), which the program started below inherits.
    const DLL_DIRECTORY_COOKIE searched = AddDllDirectory(folder.dir().c_str());
    ASSERT_NE(searched, nullptr);
    const HMODULE control = LoadLibraryExW(L"dxgi.dll", nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS);
    RemoveDllDirectory(searched);
    ASSERT_NE(control, nullptr) << "a search of the folder does not load the planted dxgi.dll";
    FreeLibrary(control);
    ASSERT_EQ(mark(L"dxgi.dll"), 1u) << "the system's dxgi.dll was preferred to the planted copy";
    ASSERT_TRUE(deleteUserKey(kTestKey));

    // With the GPU library in the system directory the program selects the
    // GPU and looks for its Plug and Play device through cfgmgr32.dll.
    installFakeNvml();
    AppProcess app;
    app.useExecutable(folder.path(L"ondravel.exe"));
    HWND widget = startApp(app);
    ASSERT_NE(widget, nullptr);

    // Both reports, the second one enumerating the graphics adapters.
    ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kTempReportCommand, 0));
    HWND report = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (report = reportWindowOf(app, kTempTitle)) != nullptr; }, kTickTimeoutMs));
    // The window can be found while it is still making its controls.
    HWND textBox = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (textBox = textBoxOf(report)) != nullptr; }, kTickTimeoutMs));
    EXPECT_TRUE(waitForText(textBox, L"温度詳細"));
    ASSERT_TRUE(PostMessageW(widget, WM_COMMAND, kSpecReportCommand, 0));
    EXPECT_TRUE(waitForText(textBox, L"PCスペック詳細"));
    EXPECT_TRUE(app.running());
    EXPECT_EQ(readUserDword(kTestKey, kInitCallsValue), std::optional<std::uint32_t>(1)) << "no GPU was selected";

    for (const wchar_t* name : kPlantedNames) {
        const std::wstring library = name;
        EXPECT_EQ(mark(library), std::nullopt)
            << "the program loaded the planted " << std::string(library.begin(), library.end());
    }
}

}  // namespace
}  // namespace e2e
