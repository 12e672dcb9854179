// Start-with-Windows registration: a logon task per user, registered only
// from a place only administrators can change and only for the user at the
// desktop, and a check mark that is on only while the task starts this very
// program.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/startup_registration.h"
#include "platform/message_box.h"
#include "platform/sim/sim.h"
#include "tests/support/downloaded_program.h"
#include "tests/support/fresh_process_test.h"

namespace {

using plat::RegRoot;
using Tasks = std::map<std::wstring, sim::ScheduledTask>;

const std::wstring kInstalled = L"C:\\Program Files\\Ondravel\\ondravel.exe";
const std::wstring kCommand = L"\"" + kInstalled + L"\"";
const std::wstring kOlderCommand = L"\"C:\\Old\\ondravel.exe\"";
const std::wstring kUser = sim::kFirstUserSid;
const std::wstring kOtherUser = sim::kSecondUserSid;

// Folders only administrators can change, as an administrator makes them
// with their own permissions (the protected list inherits nothing).
constexpr wchar_t kAdminOnly[] = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// A folder a user made at the volume root: the user owns it, and the root's
// inherit-only entry became a modify grant to every signed-in user.
const std::wstring kMadeByUserAtRoot = L"O:" + kUser +
                                       L"D:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)"
                                       L"(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)";
void file(const std::wstring& path, const std::wstring& sddl) { sim::setFileSecurity(path, sim::sddlDescriptor(sddl)); }

class StartupRegistrationTest : public FreshProcessTest {
protected:
    void SetUp() override {
        FreshProcessTest::SetUp();
        sim::createRegistryKey(RegRoot::CurrentUser, kRunKey);
    }
    static std::wstring userTask(const std::wstring& sid = kUser) { return startupTaskName(sid); }
    static bool taskExists() { return sim::scheduledTasks().count(userTask()) != 0; }
    static bool runValueExists() { return sim::registryValue(RegRoot::CurrentUser, kRunKey, kStartupName).has_value(); }
    // The menu command outside a running program: no owner for the box.
    static void toggle() { toggleStartup(nullptr); }
    static std::vector<std::wstring> boxTexts() {
        std::vector<std::wstring> texts;
        for (const sim::MessageBoxRecord& box : sim::messageBoxes()) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(StartupRegistrationTest, ToggleRegistersALogonTaskForTheQuotedPathAndRemovesIt) {
    EXPECT_FALSE(startupEnabled());
    toggle();
    // One task per user, named for the user, that runs as and starts for that
    // user alone.
    ASSERT_EQ(sim::scheduledTasks().size(), 1u);
    ASSERT_EQ(sim::scheduledTasks().begin()->first, L"Ondravel (S-1-5-21-3623811015-3361044348-30300820-1001)");
    EXPECT_EQ(sim::scheduledTasks().begin()->second, sim::logonTaskOf(kUser, kCommand));
    EXPECT_FALSE(runValueExists()) << "an elevated program cannot start from the Run key";
    EXPECT_TRUE(sim::messageBoxes().empty());
    EXPECT_TRUE(startupEnabled());

    toggle();
    EXPECT_FALSE(taskExists());
    EXPECT_FALSE(startupEnabled());
    EXPECT_TRUE(sim::messageBoxes().empty());
}

// An elevated program is not started from the Run key at logon: an older
// Run value starts nothing, so it shows as not registered. Registering
// removes it, and so does unregistering.
TEST_F(StartupRegistrationTest, AnOlderRunValueStartsNothingAndGoesWithTheNextToggle) {
    const std::wstring longPath = L"\"D:\\" + std::wstring(600, L'x') + L"\\other.exe\"";
    for (const std::wstring& data : {std::wstring(L"\"C:\\Elsewhere\\other.exe\""), kCommand, longPath}) {
        SCOPED_TRACE(data.size());
        sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, data);
        EXPECT_FALSE(startupEnabled());
        toggle();
        EXPECT_FALSE(runValueExists());
        EXPECT_TRUE(taskExists());
        EXPECT_TRUE(startupEnabled());

        sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, data);
        toggle();
        EXPECT_FALSE(runValueExists());
        EXPECT_TRUE(sim::scheduledTasks().empty());
    }
}

TEST_F(StartupRegistrationTest, ALongExecutablePathIsRegisteredWhole) {
    const std::wstring folder = L"C:\\" + std::wstring(300, L'd');
    const std::wstring path = folder + L"\\ondravel.exe";
    file(folder, kAdminOnly);
    file(path, kAdminOnly);
    sim::setExecutablePath(path);
    toggle();
    ASSERT_TRUE(taskExists());
    EXPECT_EQ(sim::scheduledTasks()[userTask()], sim::logonTaskOf(kUser, L"\"" + path + L"\""));
}

// Two users of one PC share the machine-wide task folder: each sees and
// toggles only the registration that is theirs.
TEST_F(StartupRegistrationTest, TwoUsersEachSeeAndToggleOnlyTheirOwnTask) {
    const Tasks onlyA{{userTask(kUser), sim::logonTaskOf(kUser, kCommand)}};
    toggle();
    ASSERT_EQ(sim::scheduledTasks(), onlyA) << "A registers";

    // B signs in and starts the program.
    sim::setCurrentUserSid(kOtherUser);
    sim::setDesktopUserSid(kOtherUser);
    EXPECT_FALSE(startupEnabled()) << "A's task shows as B's";
    toggle();
    Tasks both = onlyA;
    both[userTask(kOtherUser)] = sim::logonTaskOf(kOtherUser, kCommand);
    EXPECT_EQ(sim::scheduledTasks(), both) << "B registers beside A";
    EXPECT_TRUE(startupEnabled());
    toggle();
    EXPECT_EQ(sim::scheduledTasks(), onlyA) << "B's unregistering takes only B's task";
    EXPECT_FALSE(startupEnabled());

    sim::setCurrentUserSid(kUser);
    sim::setDesktopUserSid(kUser);
    EXPECT_TRUE(startupEnabled()) << "B's toggles changed A's registration";
    toggle();
    EXPECT_TRUE(sim::scheduledTasks().empty());
    EXPECT_TRUE(sim::messageBoxes().empty());
}

// The check mark is on only while the user's task would start this program
// at the user's logon; toggling on replaces any task of the user's that would
// not, and toggling off removes every task that is the user's.
TEST_F(StartupRegistrationTest, ATaskCountsOnlyWhenItIsTheUsersAndStartsThisProgram) {
    const std::wstring& a = kUser;
    const std::wstring& b = kOtherUser;
    const sim::ScheduledTask mine = sim::logonTaskOf(a, kCommand);
    const sim::ScheduledTask bOlder = sim::logonTaskOf(b, kOlderCommand);
    const auto task = [](std::vector<std::wstring> commands, const std::wstring& principal,
                         std::vector<std::wstring> triggers) {
        return sim::ScheduledTask{std::move(commands), principal, std::move(triggers)};
    };
    struct Case {
        const char* what;
        Tasks before;
        bool registered;
        Tasks afterToggle;
    };
    const Case cases[] = {
        {"the user's own task", {{userTask(), mine}}, true, {}},
        {"the path in other letter case",
         {{userTask(), sim::logonTaskOf(a, L"\"c:\\PROGRAM FILES\\ondravel\\ONDRAVEL.EXE\"")}},
         true,
         {}},
        {"the path without quotes", {{userTask(), sim::logonTaskOf(a, kInstalled)}}, true, {}},
        {"the program moved since (a stale path)",
         {{userTask(), sim::logonTaskOf(a, kOlderCommand)}},
         false,
         {{userTask(), mine}}},
        {"a path that only begins like the program's",
         {{userTask(), sim::logonTaskOf(a, L"\"" + kInstalled + L".bak\"")}},
         false,
         {{userTask(), mine}}},
        {"a second action besides the program",
         {{userTask(), task({kCommand, kOlderCommand}, a, {a})}},
         false,
         {{userTask(), mine}}},
        {"an action that starts no program", {{userTask(), task({L""}, a, {a})}}, false, {{userTask(), mine}}},
        {"no action", {{userTask(), task({}, a, {a})}}, false, {{userTask(), mine}}},
        {"named for the user, runs as another", {{userTask(), task({kCommand}, b, {a})}}, false, {{userTask(), mine}}},
        {"named for the user, starts at another's logon",
         {{userTask(), task({kCommand}, a, {b})}},
         false,
         {{userTask(), mine}}},
        {"named for the user, no logon trigger", {{userTask(), task({kCommand}, a, {})}}, false, {{userTask(), mine}}},
        {"named for the user, also at any user's logon",
         {{userTask(), task({kCommand}, a, {a, L""})}},
         false,
         {{userTask(), mine}}},
        {"users stored as account names (read as nobody)",
         {{userTask(), task({kCommand}, L"", {L""})}},
         false,
         {{userTask(), mine}}},
        {"another user's task", {{userTask(b), bOlder}}, false, {{userTask(b), bOlder}, {userTask(), mine}}},
        {"an older task of the plain name, the user's, starting this program",
         {{kStartupName, sim::logonTaskOf(a, kCommand)}},
         true,
         {}},
        {"an older task of the plain name, the user's, stale",
         {{kStartupName, sim::logonTaskOf(a, kOlderCommand)}},
         false,
         {{userTask(), mine}}},
        {"an older task of the plain name, another user's",
         {{kStartupName, bOlder}},
         false,
         {{kStartupName, bOlder}, {userTask(), mine}}},
        {"the user's task and a stale older one of the user's",
         {{userTask(), mine}, {kStartupName, sim::logonTaskOf(a, kOlderCommand)}},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::scheduledTasks() = c.before;
        EXPECT_EQ(startupEnabled(), c.registered);
        toggle();
        EXPECT_EQ(sim::scheduledTasks(), c.afterToggle);
        EXPECT_EQ(startupEnabled(), !c.registered);
    }
    EXPECT_TRUE(sim::messageBoxes().empty());
}

// Where the program lies decides: every step from the file up to the volume
// root is read, and one that others than administrators can change refuses.
TEST_F(StartupRegistrationTest, OnlyAPlaceOnlyAdministratorsCanChangeIsRegistered) {
    struct Step {
        std::wstring path;
        std::wstring sddl;
    };
    struct Case {
        const char* what;
        std::wstring executable;
        std::vector<Step> steps;  // besides the fresh machine's (C:\, Program Files, the installation)
        bool registered;
    };
    const std::wstring tools = L"C:\\Tools";
    const std::wstring inTools = L"C:\\Tools\\Ondravel\\ondravel.exe";
    const std::wstring pf = L"C:\\Program Files\\Ondravel";
    const auto inheritedWriteTo = [](const wchar_t* who) {
        return std::wstring(sim::kSddlInstalledFolder) + L"(A;OICIID;0x1301bf;;;" + who + L")";
    };
    const Case cases[] = {
        {"installed under Program Files", kInstalled, {}, true},
        {"in the user's Downloads", downloaded_program::kExecutable, {}, false},
        {"an admin-only folder inside a user-writable one",
         inTools,
         {{tools, kMadeByUserAtRoot}, {L"C:\\Tools\\Ondravel", kAdminOnly}, {inTools, kAdminOnly}},
         false},
        {"the same, its parent admin-only too",
         inTools,
         {{tools, kAdminOnly}, {L"C:\\Tools\\Ondravel", kAdminOnly}, {inTools, kAdminOnly}},
         true},
        {"a user-writable program file in the admin-only folder",
         kInstalled,
         {{kInstalled, std::wstring(sim::kSddlInstalledProgram) + L"(A;;FA;;;" + kUser + L")"}},
         false},
        {"a program file its user created and owns (creator owner became the user)",
         kInstalled,
         {{kInstalled, L"O:" + kUser + L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)"}},
         false},
        {"a creator-owner entry left to children",
         kInstalled,
         {{pf, std::wstring(kAdminOnly) + L"(A;OICIIO;GA;;;CO)"}},
         true},
        {"a folder whose children inherit a write grant, itself not writable",
         kInstalled,
         {{pf, std::wstring(kAdminOnly) + L"(A;OICIIO;0x1301bf;;;BU)"}},
         true},
        {"an inherited write grant to Users", kInstalled, {{pf, inheritedWriteTo(L"BU")}}, false},
        {"an inherited write grant to Authenticated Users", kInstalled, {{pf, inheritedWriteTo(L"AU")}}, false},
        {"an inherited write grant to Everyone", kInstalled, {{pf, inheritedWriteTo(L"WD")}}, false},
        {"the right to add files beside the program (a planted library)",
         kInstalled,
         {{pf, std::wstring(sim::kSddlInstalledFolder) + L"(A;;DC;;;BU)"}},
         false},
        {"the right to delete entries of a folder further up",
         kInstalled,
         {{L"C:\\Program Files", std::wstring(sim::kSddlProgramFiles) + L"(A;;DT;;;AU)"}},
         false},
        {"the right to change a folder's permissions",
         kInstalled,
         {{pf, std::wstring(sim::kSddlInstalledFolder) + L"(A;;WD;;;IU)"}},
         false},
        {"no permissions at all (a null DACL)", kInstalled, {{pf, L"O:BAD:NO_ACCESS_CONTROL"}}, false},
        {"directly at the volume root, where every user may add folders",
         L"C:\\ondravel.exe",
         {{L"C:\\ondravel.exe", kAdminOnly}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRow();
        downloaded_program::install();
        sim::setExecutablePath(c.executable);
        for (const Step& step : c.steps) file(step.path, step.sddl);
        EXPECT_FALSE(startupEnabled());
        toggle();
        if (c.registered) {
            EXPECT_EQ(sim::scheduledTasks(),
                      (Tasks{{userTask(), sim::logonTaskOf(kUser, L"\"" + c.executable + L"\"")}}));
            EXPECT_TRUE(sim::messageBoxes().empty());
            EXPECT_TRUE(startupEnabled());
        } else {
            EXPECT_TRUE(sim::scheduledTasks().empty());
            EXPECT_EQ(boxTexts(), std::vector<std::wstring>{kRefusedPlaceText});
            EXPECT_FALSE(startupEnabled()) << "the check mark stays off";
        }
    }
}

// What cannot be read, or lies on a disk that others control, counts as a
// place others can change.
TEST_F(StartupRegistrationTest, WhatCannotBeConfirmedRefusesAsAnUnsafePlace) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a folder's descriptor cannot be read", [] { sim::denyFileSecurity(L"C:\\Program Files"); }},
        {"the program file's descriptor cannot be read", [] { sim::denyFileSecurity(kInstalled); }},
        {"a folder on the way is gone", [] { sim::removeFile(L"C:\\Program Files\\Ondravel"); }},
        {"the program's own path cannot be resolved", [] { sim::removeFile(kInstalled); }},
        {"a removable disk", [] { sim::setDriveType(L"C:\\", sim::kDriveRemovable); }},
        {"a network drive", [] { sim::setDriveType(L"C:\\", sim::kDriveRemote); }},
        {"started from a network share",
         [] {
             sim::setExecutablePath(L"\\\\server\\share\\ondravel.exe");
             file(L"\\\\server\\share\\ondravel.exe", kAdminOnly);
         }},
        {"reached through a link into the user's profile",
         [] {
             downloaded_program::install();
             sim::setExecutablePath(kInstalled);
             const std::wstring folder = downloaded_program::kProfile + L"\\Ondravel";
             const std::wstring target = folder + L"\\ondravel.exe";
             sim::setFileSecurity(folder, downloaded_program::ownedBy(kUser));
             // The program file itself admin-only: only its folder betrays it.
             file(target, kAdminOnly);
             sim::setFinalPath(kInstalled, target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRow();
        c.arrange();
        toggle();
        EXPECT_TRUE(sim::scheduledTasks().empty());
        EXPECT_EQ(boxTexts(), std::vector<std::wstring>{kRefusedPlaceText});
    }
}

// A link from an admin-only place to another admin-only place: the task
// names the file where it really is, so that no link is followed at logon.
TEST_F(StartupRegistrationTest, ALinkedInstallationRegistersTheResolvedPath) {
    const std::wstring target = L"D:\\Apps\\Ondravel\\ondravel.exe";
    file(L"D:\\", kAdminOnly);
    file(L"D:\\Apps", kAdminOnly);
    file(L"D:\\Apps\\Ondravel", kAdminOnly);
    file(target, kAdminOnly);
    sim::setFinalPath(kInstalled, target);
    toggle();
    EXPECT_EQ(sim::scheduledTasks(), (Tasks{{userTask(), sim::logonTaskOf(kUser, L"\"" + target + L"\"")}}));
    EXPECT_TRUE(startupEnabled());
    // A task of the link's path starts the same program.
    sim::scheduledTasks()[userTask()] = sim::logonTaskOf(kUser, kCommand);
    EXPECT_TRUE(startupEnabled());
}

// A standard user who typed an administrator's password runs the program as
// that administrator: the task would start at the administrator's logon and
// never at the user's own.
TEST_F(StartupRegistrationTest, OnlyTheUserAtTheDesktopIsRegistered) {
    struct Case {
        const char* what;
        std::optional<std::wstring> token;
        std::optional<std::wstring> desktop;
    };
    const Case cases[] = {
        {"started with another user's password (over the shoulder)", kOtherUser, kUser},
        {"no shell on the desktop", kUser, std::nullopt},
        {"the token cannot be read", std::nullopt, kUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRow();
        sim::setCurrentUserSid(c.token);
        sim::setDesktopUserSid(c.desktop);
        sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, kCommand);
        EXPECT_FALSE(startupEnabled());
        toggle();
        EXPECT_TRUE(sim::scheduledTasks().empty());
        EXPECT_EQ(boxTexts(), std::vector<std::wstring>{kRefusedUserText});
        EXPECT_TRUE(runValueExists()) << "a refusal changes nothing else";
    }
}

// Every refused toggle tells the user once, and changes nothing: a stale
// task stays as it was, the check mark stays off.
TEST_F(StartupRegistrationTest, EachRefusedToggleShowsOneWarningAndChangesNothing) {
    const Tasks stale{{userTask(), sim::logonTaskOf(kUser, kOlderCommand)}};
    sim::scheduledTasks() = stale;
    sim::setFileSecurity(kInstalled, sim::sddlDescriptor(L"O:BAD:(A;;FA;;;BU)"));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        toggle();
        ASSERT_EQ(sim::messageBoxes().size(), static_cast<std::size_t>(attempt));
        const sim::MessageBoxRecord& box = sim::messageBoxes().back();
        EXPECT_EQ(box.text, kRefusedPlaceText);
        EXPECT_EQ(box.title, L"Ondravel");
        EXPECT_EQ(box.style, plat::kMbIconWarning);
        EXPECT_EQ(sim::scheduledTasks(), stale);
        EXPECT_FALSE(startupEnabled());
    }
    // Both texts are plain Japanese sentences that say what to do.
    EXPECT_NE(std::wstring(kRefusedPlaceText).find(L"C:\\Program Files\\Ondravel"), std::wstring::npos);
    EXPECT_NE(std::wstring(kRefusedPlaceText), std::wstring(kRefusedUserText));
}

TEST_F(StartupRegistrationTest, SchedulerFailuresAreSilentAndLeaveTheStateAsItWas) {
    sim::setSchedulerFails(true);
    toggle();
    EXPECT_FALSE(startupEnabled());
    EXPECT_TRUE(sim::messageBoxes().empty()) << "the checks passed; only the scheduler failed";

    sim::setSchedulerFails(false);
    sim::setExecutablePath(L"");
    toggle();
    EXPECT_FALSE(taskExists()) << "no path, nothing to register";
}

}  // namespace
