// The tray icon's context menu, its commands and the tray callback, on the
// running program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/startup_registration.h"
#include "app/tray_menu.h"
#include "platform/message_box.h"
#include "tests/support/downloaded_program.h"
#include "tests/support/running_app.h"
#include "tests/support/simulated_report.h"

namespace sim {
// Failures show the items, not their bytes.
void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << "{" << item.id << (item.checked ? ", checked" : "") << (item.separator ? ", separator" : "") << "}";
}
}  // namespace sim

namespace {

using plat::RegRoot;
using running_app::RunningAppTest;
using running_app::widget;

// The menu in display order: two report items, a separator, three check items (on top, widget
// shown, startup), a separator, and exit. The separators carry id 0, and items[4] is the
// widget-shown item.
std::vector<sim::MenuItem> expectedItems(bool topmost, bool shown, bool startup) {
    const sim::MenuItem separator{0, L"", false, true};
    return {
        {101, L"温度の詳細\u2026"},
        {102, L"スペック詳細\u2026"},
        separator,
        {103, L"常に最前面", topmost},
        {104, L"ウィジェット表示", shown},
        {105, L"スタートアップに登録", startup},
        separator,
        {106, L"終了"},
    };
}

// Returns the raw unsigned DWORD, or nullopt when the value or key is absent.
std::optional<std::uint32_t> stored(const wchar_t* name) {
    return sim::registryDword(RegRoot::CurrentUser, kSettingsKey, name);
}

// The logon task of the simulated machine's first user.
std::wstring userTask() { return startupTaskName(sim::kFirstUserSid); }
// What that task runs when it starts the installed program.
const std::wstring kInstalledCommand = L"\"C:\\Program Files\\Ondravel\\ondravel.exe\"";

// The menu the last right-click opened.
const sim::TrackedMenu& lastMenu() { return sim::trackedMenus().back(); }

// A version-4 entry asks for its menu with WM_CONTEXTMENU.
void openMenuFromTray() { plat::sendMessage(widget(), win::kTrayCallbackMessage, 0, win::kWmContextMenu); }

using TrayMenuTest = RunningAppTest;

TEST_F(TrayMenuTest, ItemsFollowEachSwitchAsStoredAndTheRegistrationAsItIsNow) {
    struct Case {
        const char* what;
        bool topmost;
        bool shown;
        bool taskRegistered;
        // Only the logon task checks the startup item; the case with a Run value alone expects it
        // unchecked.
        bool runValue;  // an older registration through the Run key: it starts nothing
    };
    const Case cases[] = {
        {"all on", true, true, true, false},
        {"all off", false, false, false, false},
        {"only on top", true, false, false, false},
        {"only shown", false, true, false, false},
        {"only registered", false, false, true, false},
        {"only a Run value", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        // The switches are stored explicitly as 0 or 1, so every case reads its setting from the
        // registry.
        sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, c.topmost ? 1 : 0);
        sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, c.shown ? 1 : 0);
        if (c.taskRegistered)
            sim::scheduledTasks()[userTask()] = sim::logonTaskOf(sim::kFirstUserSid, kInstalledCommand);
        if (c.runValue) sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, kInstalledCommand);
        run([&] {
            openMenuFromTray();
            ASSERT_EQ(sim::trackedMenus().size(), 1u);
            // Topmost and shown follow the stored switches; startup follows whether the task is
            // registered.
            EXPECT_EQ(lastMenu().items, expectedItems(c.topmost, c.shown, c.taskRegistered));

            // The registration is looked up again for every menu, and the
            // check mark follows whether the task starts this program.
            if (c.taskRegistered) {
                // Pointing the task at another path must clear the check. Registering a task where
                // none was must set it, because the lookup is done anew for each menu.
                sim::scheduledTasks()[userTask()] =
                    sim::logonTaskOf(sim::kFirstUserSid, L"\"C:\\Moved\\ondravel.exe\"");
            } else {
                sim::scheduledTasks()[userTask()] = sim::logonTaskOf(sim::kFirstUserSid, kInstalledCommand);
            }
            openMenuFromTray();
            ASSERT_EQ(sim::trackedMenus().size(), 2u);
            EXPECT_EQ(lastMenu().items, expectedItems(c.topmost, c.shown, !c.taskRegistered));
        });
    }
}

TEST_F(TrayMenuTest, OpensAtThePointerOwnedByTheForegroundWidgetAndIsDestroyedAfter) {
    // Which tray version the shell holds decides which callback event opens the menu.
    enum class Shell { Any, Version4, OldVersion };
    struct Source {
        const char* what;
        std::uint32_t message;
        std::intptr_t lParam;
        Shell shell;  // the tray version under which the source opens the menu
    };
    // The widget's lParam holds x 32 and y 16 in client coordinates, yet the menu must open at the
    // cursor, not there. The high words 1 carry the icon id over WM_CONTEXTMENU (0x007B) and
    // WM_RBUTTONUP (0x0205).
    const Source sources[] = {
        {"right-button release on the widget", win::kWmRButtonUp, 0x00100020, Shell::Any},
        {"tray right-button release", win::kTrayCallbackMessage, win::kWmRButtonUp, Shell::OldVersion},
        {"tray context menu", win::kTrayCallbackMessage, win::kWmContextMenu, Shell::Version4},
        // The icon id sits in the high word and is not looked at.
        {"tray context menu with the icon id", win::kTrayCallbackMessage, 0x0001007B, Shell::Version4},
        {"tray right-button release with the icon id", win::kTrayCallbackMessage, 0x00010205, Shell::OldVersion},
    };
    // Every pairing of shown or hidden with version 4 or the old version.
    const std::pair<bool, Shell> runs[] = {
        {true, Shell::Version4}, {false, Shell::Version4}, {true, Shell::OldVersion}, {false, Shell::OldVersion}};
    for (const auto& [shown, shell] : runs) {
        freshMachine();
        sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, shown ? 1 : 0);
        // Refusing NIM_SETVERSION leaves the entry on the old version.
        sim::setTrayRejects(win::kNimSetVersion, shell == Shell::OldVersion);
        run([&] {
            for (const Source& source : sources) {
                // Sources tied to the other tray version are skipped in this run.
                if (source.shell != Shell::Any && source.shell != shell) continue;
                SCOPED_TRACE(testing::Message() << source.what << (shown ? ", shown" : ", hidden")
                                                << (shell == Shell::Version4 ? ", version 4" : ", old version"));
                // The pointer moves one column for each menu opened so far, starting at x -300, so
                // each menu must report its own point.
                const plat::Point pointer{-300 + static_cast<std::int32_t>(sim::trackedMenus().size()), 700};
                sim::setCursorPos(pointer);
                // The same count of live menus afterwards shows each menu was destroyed once
                // tracking ended.
                const int menusBefore = sim::liveMenus();
                const std::size_t tracked = sim::trackedMenus().size();
                EXPECT_EQ(plat::sendMessage(widget(), source.message, 0x00050006, source.lParam), 0);
                ASSERT_EQ(sim::trackedMenus().size(), tracked + 1);
                const sim::TrackedMenu& menu = lastMenu();
                // On top is the default, and no startup task exists on a fresh machine.
                EXPECT_EQ(menu.items, expectedItems(true, shown, false));
                EXPECT_EQ(menu.at, pointer);
                EXPECT_EQ(menu.owner, widget());
                // The owner is brought to the foreground before the menu is tracked.
                EXPECT_TRUE(menu.ownerWasForeground);
                EXPECT_EQ(sim::liveMenus(), menusBefore);
                EXPECT_EQ(sim::window(widget())->visible, shown) << "opening the menu changes nothing";
            }
        });
    }
}

// A right-click on a version-4 entry arrives as WM_RBUTTONUP and then
// WM_CONTEXTMENU; the menu key sends WM_CONTEXTMENU alone. An entry whose
// NIM_SETVERSION the shell refused gets the button release only.
TEST_F(TrayMenuTest, OneRightClickOrTheMenuKeyOpensExactlyOneMenu) {
    struct Case {
        const char* what;
        bool version4;
        std::vector<std::intptr_t> events;
        std::size_t menus;
    };
    // On version 4 only WM_CONTEXTMENU opens a menu. On the old version only the button release
    // does, so each click opens exactly one.
    const Case cases[] = {
        {"version 4: one click", true, {win::kWmRButtonUp, win::kWmContextMenu}, 1},
        {"version 4: one click, icon id in the high word", true, {0x00010205, 0x0001007B}, 1},
        {"version 4: the menu key", true, {win::kWmContextMenu}, 1},
        {"version 4: the button release alone", true, {win::kWmRButtonUp}, 0},
        {"version 4: two clicks",
         true,
         {win::kWmRButtonUp, win::kWmContextMenu, win::kWmRButtonUp, win::kWmContextMenu},
         2},
        {"old version: one click", false, {win::kWmRButtonUp}, 1},
        {"old version: both events", false, {win::kWmRButtonUp, win::kWmContextMenu}, 1},
        {"old version: a stray context menu event", false, {win::kWmContextMenu}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        sim::setTrayRejects(win::kNimSetVersion, !c.version4);
        run([&] {
            ASSERT_TRUE(sim::tray().exists);
            // 4 when the shell accepted the version, 0 when it refused it.
            ASSERT_EQ(sim::tray().entry.version, c.version4 ? 4u : 0u) << "what the shell holds";
            for (const std::intptr_t event : c.events) {
                EXPECT_EQ(trayEvent(event), 0);
                sim::pumpMessages();
            }
            // Counts every menu opened across the case's events.
            EXPECT_EQ(sim::trackedMenus().size(), c.menus);
        });
    }
}

TEST_F(TrayMenuTest, OtherTrayEventsDoNothing) {
    // Left press and release, right press, mouse move, NIN_SELECT, NIN_KEYSELECT,
    // the balloon and popup notifications, and a double-click code in the
    // high word only.
    const std::intptr_t codes[] = {0x201, 0x202, 0x204, 0x200, 0x400, 0x401, 0x402, 0x406, 0x407, 0x02030000};
    run([&] {
        for (const std::intptr_t code : codes) {
            SCOPED_TRACE(testing::Message() << std::hex << code);
            EXPECT_EQ(trayEvent(code), 0);
            sim::pumpMessages();
        }
        EXPECT_TRUE(sim::trackedMenus().empty());
        EXPECT_TRUE(sim::window(widget())->visible);
        EXPECT_TRUE(g_showWidget);
        // No settings key is created, so nothing was stored.
        EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey));
        EXPECT_TRUE(sim::windowsOfClass(kReportClass).empty());
    });
}

TEST_F(TrayMenuTest, TheChosenCommandArrivesAfterTheMenuHasClosed) {
    run([&] {
        // The simulated menu returns this choice when it is tracked.
        sim::setMenuChoice(kCommandShowWidget);
        openMenuFromTray();
        // The widget is still shown right after the menu returns, because the choice is posted and
        // not run during tracking.
        EXPECT_TRUE(sim::window(widget())->visible) << "the command is posted, not run inside the menu";
        // The menu is already destroyed before its command runs.
        EXPECT_EQ(sim::liveMenus(), 0);
        // Delivers the posted command, which hides the widget and stores 0.
        sim::pumpMessages();
        EXPECT_FALSE(sim::window(widget())->visible);
        EXPECT_EQ(stored(kSettingShowWidget), 0u);

        // Shown again from the menu; the next menu shows it checked.
        sim::setMenuChoice(kCommandShowWidget);
        openMenuFromTray();
        // The second menu opened while hidden, so its widget-shown item is unchecked.
        EXPECT_FALSE(lastMenu().items[4].checked) << "unchecked while hidden";
        sim::pumpMessages();
        EXPECT_TRUE(sim::window(widget())->visible);
        openMenuFromTray();
        EXPECT_TRUE(lastMenu().items[4].checked);
    });
}

TEST_F(TrayMenuTest, AlwaysOnTopLeavesAndRejoinsTheTopmostBandWithoutMovingOrResizing) {
    // Any non-zero value reads as on; the switch then stores 0 and 1 only.
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, 2);
    run([&] {
        const sim::Window& w = *sim::window(widget());
        const plat::Rect before = w.rect;
        // The resize count before the toggles, to prove neither toggle resizes the window.
        const int resizes = w.resizes;
        ASSERT_TRUE(w.topmost);

        command(kCommandTopMost);
        EXPECT_FALSE(g_topmost);
        EXPECT_FALSE(w.topmost);
        // Both the window's topmost state and its WS_EX_TOPMOST style bit are cleared.
        EXPECT_EQ(w.exStyle & win::kWsExTopmost, 0u);
        EXPECT_EQ(w.rect, before);
        EXPECT_EQ(w.resizes, resizes);
        EXPECT_EQ(stored(kSettingTopMost), 0u);

        command(kCommandTopMost);
        EXPECT_TRUE(g_topmost);
        EXPECT_TRUE(w.topmost);
        EXPECT_EQ(w.rect, before);
        EXPECT_EQ(w.resizes, resizes);
        EXPECT_EQ(stored(kSettingTopMost), 1u);
    });
}

TEST_F(TrayMenuTest, WidgetDisplayCommandAndTrayDoubleClickToggleVisibility) {
    struct Toggle {
        const char* what;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    // A command whose high word carries notification code 1 still toggles. The tray double-click
    // works with icon id 1 in the high word too.
    const Toggle toggles[] = {
        {"command 104", win::kWmCommand, kCommandShowWidget, 0},
        {"command 104 with a notification code", win::kWmCommand, 0x00010000 | kCommandShowWidget, 0},
        {"tray double-click", win::kTrayCallbackMessage, 0, win::kWmLButtonDblClk},
        {"tray double-click with the icon id", win::kTrayCallbackMessage, 0, 0x00010203},
    };
    // Each start state sees four toggles, so the widget ends as it started, and each step flips
    // the expected state.
    for (const bool startShown : {true, false}) {
        freshMachine();
        sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, startShown ? 1 : 0);
        run([&] {
            bool shown = startShown;
            for (const Toggle& toggle : toggles) {
                SCOPED_TRACE(testing::Message() << toggle.what << (shown ? " while shown" : " while hidden"));
                EXPECT_EQ(plat::sendMessage(widget(), toggle.message, toggle.wParam, toggle.lParam), 0);
                shown = !shown;
                EXPECT_EQ(g_showWidget, shown);
                EXPECT_EQ(sim::window(widget())->visible, shown);
                EXPECT_EQ(stored(kSettingShowWidget), shown ? 1u : 0u);
                EXPECT_TRUE(sim::tray().exists);
            }
        });
    }
}

TEST_F(TrayMenuTest, ASwitchChangesForTheRunEvenWhenItCannotBeStored) {
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, 1);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, 1);
    // Writes to the settings key fail, but the switches must still change in memory.
    sim::denyRegistryWrites(RegRoot::CurrentUser, kSettingsKey, true);
    run([&] {
        command(kCommandTopMost);
        trayEvent(win::kWmLButtonDblClk);
        EXPECT_FALSE(g_topmost);
        EXPECT_FALSE(sim::window(widget())->topmost);
        EXPECT_FALSE(g_showWidget);
        EXPECT_FALSE(sim::window(widget())->visible);
        // The stored values keep their old 1s because the writes were denied.
        EXPECT_EQ(stored(kSettingTopMost), 1u);
        EXPECT_EQ(stored(kSettingShowWidget), 1u);
        openMenuFromTray();
        // The menu shows the state in memory, not in the registry.
        EXPECT_EQ(lastMenu().items, expectedItems(false, false, false)) << "the menu shows the state in memory";
    });
}

TEST_F(TrayMenuTest, StartupCommandRegistersAndUnregisters) {
    run([&] {
        command(kCommandStartup);
        ASSERT_EQ(sim::scheduledTasks().count(userTask()), 1u);
        // The task registered for the user runs the installed program's quoted path.
        EXPECT_EQ(sim::scheduledTasks().at(userTask()), sim::logonTaskOf(sim::kFirstUserSid, kInstalledCommand));
        openMenuFromTray();
        EXPECT_EQ(lastMenu().items, expectedItems(true, true, true));

        command(kCommandStartup);
        // A second choice removes the task, leaving none.
        EXPECT_TRUE(sim::scheduledTasks().empty());
        openMenuFromTray();
        EXPECT_EQ(lastMenu().items, expectedItems(true, true, false));
        // Success shows no message box.
        EXPECT_TRUE(sim::messageBoxes().empty());
    });
}

// Started from a folder the user can write to, the command is refused: one
// warning owned by the widget per choice, no task, the check mark off, and
// the program goes on as before.
TEST_F(TrayMenuTest, StartupCommandFromAUserFolderWarnsOnceEachTimeAndChangesNothing) {
    // Installs the program in a folder the user can write to.
    downloaded_program::install();
    run([&] {
        // Two choices, one warning each; the loop index is the count of boxes expected so far.
        for (std::size_t choice = 1; choice <= 2; ++choice) {
            command(kCommandStartup);
            ASSERT_EQ(sim::messageBoxes().size(), choice);
            // The record holds the owner window, the text, the caption and the warning icon.
            EXPECT_EQ(sim::messageBoxes().back(),
                      (sim::MessageBoxRecord{widget(), kRefusedPlaceText, L"Ondravel", plat::kMbIconWarning}));
            EXPECT_TRUE(sim::scheduledTasks().empty());
            openMenuFromTray();
            EXPECT_EQ(lastMenu().items, expectedItems(true, true, false));
        }
        EXPECT_TRUE(sim::window(widget())->visible);
        EXPECT_TRUE(sim::tray().exists);
        EXPECT_FALSE(sim::quitPosted());
    });
}

TEST_F(TrayMenuTest, ReportCommandsShareTheOneReportWindow) {
    run([&] {
        command(kCommandSpecReport);
        const auto opened = sim::windowsOfClass(kReportClass);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(sim::window(opened[0])->title, L"スペック詳細");
        EXPECT_TRUE(sim::window(opened[0])->visible);

        // A notification code in the high word must not stop the temperature report.
        command(0x00010000 | kCommandTempReport);
        // The open report window is reused and only its title and content change.
        EXPECT_EQ(sim::windowsOfClass(kReportClass), opened) << "no second report window";
        EXPECT_EQ(sim::window(opened[0])->title, L"温度の詳細");
        // The reused window is brought to the foreground.
        EXPECT_TRUE(sim::window(opened[0])->foreground);
        EXPECT_TRUE(simulated_report::showsTemperatures());
    });
}

TEST_F(TrayMenuTest, IdsOutsideTheMenuDoNothing) {
    run([&] {
        const plat::Rect before = sim::window(widget())->rect;
        // 100 and 107 sit just outside the menu ids 101 to 106, 0 is no id at all, and 0x10000 has
        // a low word of 0.
        for (const std::uintptr_t id : {std::uintptr_t{100}, std::uintptr_t{107}, std::uintptr_t{0},
                                        std::uintptr_t{0xFFFF}, std::uintptr_t{0x10000}}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(send(win::kWmCommand, id, 0), 0);
        }
        const sim::Window& w = *sim::window(widget());
        EXPECT_FALSE(w.destroyed);
        EXPECT_TRUE(w.visible);
        EXPECT_TRUE(w.topmost);
        EXPECT_EQ(w.rect, before);
        EXPECT_TRUE(sim::tray().exists);
        EXPECT_FALSE(sim::quitPosted());
        // No settings key is created, so no unknown id stored a switch.
        EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey));
        EXPECT_TRUE(sim::scheduledTasks().empty());
        EXPECT_TRUE(sim::windowsOfClass(kReportClass).empty());
    });
}

}  // namespace
