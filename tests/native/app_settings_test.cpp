// Settings in HKCU\Software\Ondravel and start-with-Windows registration.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/sim/sim.h"
#include "tests/support/fresh_process_test.h"

namespace {

using plat::RegRoot;

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

class SettingsTest : public FreshProcessTest {};

TEST_F(SettingsTest, MissingKeyGivesEveryDefault) {
    EXPECT_EQ(loadSetting(kSettingTopMost, 1), 1u);
    EXPECT_EQ(loadSetting(kSettingShowWidget, 1), 1u);
    EXPECT_EQ(loadSetting(kSettingX, kNoPosition), kNoPosition);
    EXPECT_EQ(loadSetting(kSettingY, kNoPosition), kNoPosition);
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey)) << "reading must not create the key";
}

TEST_F(SettingsTest, OnlyFourByteDwordsAreRead) {
    const std::uint64_t eightBytes = 7;
    const std::uint32_t two = 2;
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"dword 0", sim::kRegDword, bytesOf("\0\0\0\0", 4), 0},
        {"dword 2 (any non-zero is on)", sim::kRegDword, bytesOf(&two, 4), 2},
        {"string instead of a number", sim::kRegSz, bytesOf(L"0", sizeof(L"0")), 1},
        {"binary of four bytes", sim::kRegBinary, bytesOf("\0\0\0\0", 4), 1},
        {"qword", sim::kRegQword, bytesOf(&eightBytes, 8), 1},
        {"dword with too few bytes", sim::kRegDword, bytesOf("\0\0", 2), 1},
        {"dword with too many bytes", sim::kRegDword, bytesOf(&eightBytes, 8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::setRegistryValue(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, c.type, c.data);
        EXPECT_EQ(loadSetting(kSettingTopMost, 1), c.expected);
    }
}

TEST_F(SettingsTest, CoordinatesKeepTheirSign) {
    saveSetting(kSettingX, static_cast<std::uint32_t>(-1000));
    saveSetting(kSettingY, static_cast<std::uint32_t>(-5));
    EXPECT_EQ(static_cast<std::int32_t>(loadSetting(kSettingX, kNoPosition)), -1000);
    EXPECT_EQ(static_cast<std::int32_t>(loadSetting(kSettingY, kNoPosition)), -5);
    const auto stored = sim::registryValue(RegRoot::CurrentUser, kSettingsKey, kSettingX);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, sim::kRegDword);
    EXPECT_EQ(stored->data, (std::vector<std::uint8_t>{0x18, 0xFC, 0xFF, 0xFF}));
}

TEST_F(SettingsTest, FirstWriteCreatesTheKeyAndDeniedWritesAreSilent) {
    saveSetting(kSettingShowWidget, 0);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 0u);

    sim::denyRegistryWrites(RegRoot::CurrentUser, kSettingsKey, true);
    saveSetting(kSettingShowWidget, 1);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 0u);
    EXPECT_EQ(loadSetting(kSettingShowWidget, 1), 0u);
}

class StartupRegistrationTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        sim::createRegistryKey(RegRoot::CurrentUser, kRunKey);
        sim::setExecutablePath(L"C:\\Program Files\\Ondravel\\ondravel.exe");
    }
    static std::wstring userTask(const wchar_t* sid = sim::kFirstUserSid) { return startupTaskName(sid); }
    static bool taskExists() { return sim::scheduledTasks().count(userTask()) != 0; }
    static bool runValueExists() { return sim::registryValue(RegRoot::CurrentUser, kRunKey, kStartupName).has_value(); }
};

TEST_F(StartupRegistrationTest, ToggleRegistersALogonTaskForTheQuotedPathAndRemovesIt) {
    EXPECT_FALSE(startupEnabled());
    toggleStartup();
    // One task per user, named for the user, that runs as and starts for that
    // user alone.
    ASSERT_EQ(sim::scheduledTasks().size(), 1u);
    ASSERT_EQ(sim::scheduledTasks().begin()->first, L"Ondravel (S-1-5-21-3623811015-3361044348-30300820-1001)");
    EXPECT_EQ(sim::scheduledTasks().begin()->second,
              sim::logonTaskOf(sim::kFirstUserSid, L"\"C:\\Program Files\\Ondravel\\ondravel.exe\""));
    EXPECT_FALSE(runValueExists()) << "an elevated program cannot start from the Run key";
    EXPECT_TRUE(startupEnabled());

    toggleStartup();
    EXPECT_FALSE(taskExists());
    EXPECT_FALSE(startupEnabled());
}

TEST_F(StartupRegistrationTest, AnOlderRunValueShowsAsRegisteredAndIsRemovedByTheToggle) {
    const std::wstring longPath = L"\"D:\\" + std::wstring(600, L'x') + L"\\other.exe\"";
    for (const std::wstring& data : {std::wstring(L"\"C:\\Elsewhere\\other.exe\""), longPath}) {
        SCOPED_TRACE(data.size());
        sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, data);
        EXPECT_TRUE(startupEnabled());
        toggleStartup();
        EXPECT_FALSE(runValueExists());
        EXPECT_TRUE(sim::scheduledTasks().empty()) << "unregistering must not register";
        EXPECT_FALSE(startupEnabled());
    }
}

TEST_F(StartupRegistrationTest, ALongExecutablePathIsRegisteredWhole) {
    const std::wstring path = L"C:\\" + std::wstring(300, L'd') + L"\\ondravel.exe";
    sim::setExecutablePath(path);
    toggleStartup();
    ASSERT_TRUE(taskExists());
    EXPECT_EQ(sim::scheduledTasks()[userTask()].command, L"\"" + path + L"\"");
}

using Tasks = std::map<std::wstring, sim::ScheduledTask>;
const std::wstring kCommand = L"\"C:\\Program Files\\Ondravel\\ondravel.exe\"";
const std::wstring kOlderCommand = L"\"C:\\Old\\ondravel.exe\"";

// Two users of one PC share the machine-wide task folder: each sees and
// toggles only the registration that is theirs.
TEST_F(StartupRegistrationTest, TwoUsersEachSeeAndToggleOnlyTheirOwnTask) {
    const Tasks onlyA{{userTask(sim::kFirstUserSid), sim::logonTaskOf(sim::kFirstUserSid, kCommand)}};
    toggleStartup();
    ASSERT_EQ(sim::scheduledTasks(), onlyA) << "A registers";

    sim::setCurrentUserSid(sim::kSecondUserSid);
    EXPECT_FALSE(startupEnabled()) << "A's task shows as B's";
    toggleStartup();
    Tasks both = onlyA;
    both[userTask(sim::kSecondUserSid)] = sim::logonTaskOf(sim::kSecondUserSid, kCommand);
    EXPECT_EQ(sim::scheduledTasks(), both) << "B registers beside A";
    EXPECT_TRUE(startupEnabled());
    toggleStartup();
    EXPECT_EQ(sim::scheduledTasks(), onlyA) << "B's unregistering takes only B's task";
    EXPECT_FALSE(startupEnabled());

    sim::setCurrentUserSid(sim::kFirstUserSid);
    EXPECT_TRUE(startupEnabled()) << "B's toggles changed A's registration";
    toggleStartup();
    EXPECT_TRUE(sim::scheduledTasks().empty());
}

TEST_F(StartupRegistrationTest, ATaskCountsOnlyWhenItRunsAsTheUserAndStartsAtTheUsersLogonAlone) {
    const std::wstring a = sim::kFirstUserSid;
    const std::wstring b = sim::kSecondUserSid;
    const sim::ScheduledTask mine = sim::logonTaskOf(a, kCommand);
    const sim::ScheduledTask bOlder = sim::logonTaskOf(b, kOlderCommand);
    struct Case {
        const char* what;
        Tasks before;
        bool registered;
        Tasks afterToggle;
    };
    const Case cases[] = {
        {"the user's own task", {{userTask(), mine}}, true, {}},
        {"named for the user, runs as another", {{userTask(), {kOlderCommand, b, {a}}}}, false, {{userTask(), mine}}},
        {"named for the user, starts at another's logon",
         {{userTask(), {kOlderCommand, a, {b}}}},
         false,
         {{userTask(), mine}}},
        {"named for the user, no logon trigger", {{userTask(), {kOlderCommand, a, {}}}}, false, {{userTask(), mine}}},
        {"named for the user, also at any user's logon",
         {{userTask(), {kOlderCommand, a, {a, L""}}}},
         false,
         {{userTask(), mine}}},
        {"another user's task",
         {{userTask(b.c_str()), bOlder}},
         false,
         {{userTask(b.c_str()), bOlder}, {userTask(), mine}}},
        {"an older task of the plain name, the user's", {{kStartupName, sim::logonTaskOf(a, kOlderCommand)}}, true, {}},
        {"an older task of the plain name, another user's",
         {{kStartupName, bOlder}},
         false,
         {{kStartupName, bOlder}, {userTask(), mine}}},
        {"the user's task and an older one of the user's",
         {{userTask(), mine}, {kStartupName, sim::logonTaskOf(a, kOlderCommand)}},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::scheduledTasks() = c.before;
        EXPECT_EQ(startupEnabled(), c.registered);
        toggleStartup();
        EXPECT_EQ(sim::scheduledTasks(), c.afterToggle);
    }
}

TEST_F(StartupRegistrationTest, WithoutTheTokensUserNoTaskCountsAndNoneIsMadeOrDeleted) {
    const Tasks before{{userTask(), sim::logonTaskOf(sim::kFirstUserSid, kCommand)}};
    sim::scheduledTasks() = before;
    sim::setCurrentUserSid(std::nullopt);
    EXPECT_FALSE(startupEnabled());
    toggleStartup();
    EXPECT_EQ(sim::scheduledTasks(), before);

    // The current user's Run value still counts and is removed.
    sim::setRegistryString(RegRoot::CurrentUser, kRunKey, kStartupName, kCommand);
    EXPECT_TRUE(startupEnabled());
    toggleStartup();
    EXPECT_FALSE(runValueExists());
    EXPECT_EQ(sim::scheduledTasks(), before);
}

TEST_F(StartupRegistrationTest, FailuresAreSilentAndLeaveTheStateAsItWas) {
    sim::setSchedulerFails(true);
    toggleStartup();
    EXPECT_FALSE(startupEnabled());

    sim::setSchedulerFails(false);
    sim::setExecutablePath(L"");
    toggleStartup();
    EXPECT_FALSE(taskExists()) << "no path, nothing to register";
}

}  // namespace
