// The COM part of the Win32 layer against the real (Wine) system: WMI
// connections, queries and typed property reads; the Task Scheduler.
#include <windows.h>
#include <objbase.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dxgi.h"
#include "platform/scheduler.h"
#include "platform/user.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/logon_task_definition.h"
#include "platform/wmi.h"

namespace {

class Wmi : public ::testing::Test {
protected:
    void SetUp() override {
        const long hr = plat::comInitialize();
        ASSERT_TRUE(hr == win::kSOk || hr == win::kSFalse || hr == win::kRpcEChangedMode) << std::hex << hr;
        entered_ = hr >= 0;
        plat::comInitializeSecurity();
    }
    void TearDown() override {
        if (entered_) CoUninitialize();
    }

private:
    bool entered_ = false;
};

TEST_F(Wmi, PropertiesAreReadOnlyAsTheTypeAsked) {
    plat::WmiService service;
    {
        const plat::WmiLocator locator = plat::WmiLocator::create();
        ASSERT_TRUE(locator);
        EXPECT_FALSE(locator.connect(L"ROOT\\OndravelNoSuchNamespace"));
        service = locator.connect(L"ROOT\\CIMV2");
    }  // the connection outlives the locator
    ASSERT_TRUE(service);

    plat::WmiEnumerator rows;
    ASSERT_GE(service.execQuery(L"SELECT Caption, BuildNumber, OSLanguage FROM Win32_OperatingSystem",
                                win::kWbemFlagForwardOnlyReturnImmediately, rows),
              0);
    ASSERT_TRUE(rows);
    plat::WmiObject os;
    ASSERT_TRUE(rows.next(4000, os));
    ASSERT_TRUE(os);

    std::wstring caption;
    EXPECT_TRUE(os.getString(L"Caption", caption));
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(caption.find(L'\0'), std::wstring::npos);

    // BuildNumber is a string: not an int32 as stored, but convertible.
    std::int32_t value = -1;
    EXPECT_FALSE(os.getInt32(L"BuildNumber", value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(os.getConvertedInt32(L"BuildNumber", value));
    EXPECT_GT(value, 0);

    // OSLanguage is a 32-bit number: not a string.
    std::int32_t language = 0;
    EXPECT_TRUE(os.getInt32(L"OSLanguage", language));
    EXPECT_GT(language, 0);
    std::wstring notText = L"unchanged";
    EXPECT_FALSE(os.getString(L"OSLanguage", notText));
    EXPECT_EQ(notText, L"unchanged");

    EXPECT_FALSE(os.getString(L"OndravelNoSuchProperty", notText));
    EXPECT_FALSE(os.getConvertedInt32(L"OndravelNoSuchProperty", value));

    // The one object, then the end: false, and the holder emptied.
    EXPECT_FALSE(rows.next(4000, os));
    EXPECT_FALSE(os);

    // The same enumeration told by its outcome: an object, then the end, which
    // is no time-out.
    plat::WmiEnumerator again;
    ASSERT_GE(service.execQuery(L"SELECT Caption FROM Win32_OperatingSystem",
                                win::kWbemFlagForwardOnlyReturnImmediately, again),
              0);
    EXPECT_EQ(again.nextObject(4000, os), plat::WmiNext::Object);
    EXPECT_TRUE(os.getString(L"Caption", caption));
    EXPECT_EQ(again.nextObject(4000, os), plat::WmiNext::End);
    EXPECT_FALSE(os);
    EXPECT_EQ(plat::WmiEnumerator{}.nextObject(4000, os), plat::WmiNext::End);
}

TEST_F(Wmi, UnknownClassYieldsNoObjects) {
    const plat::WmiLocator locator = plat::WmiLocator::create();
    ASSERT_TRUE(locator);
    const plat::WmiService service = locator.connect(L"ROOT\\CIMV2");
    ASSERT_TRUE(service);
    plat::WmiEnumerator rows;
    const long hr = service.execQuery(L"SELECT * FROM OndravelNoSuchClass", 0, rows);
    // Windows refuses the query; Wine answers an empty result. Either way: a
    // failure leaves no enumerator, and there is nothing to read.
    if (hr < 0) {
        EXPECT_FALSE(rows);
    }
    plat::WmiObject object;
    EXPECT_FALSE(rows.next(0, object));
    EXPECT_FALSE(object);
}

// DXGI is bound at run time from the system directory, not imported.
TEST(Dxgi, TheFactoryIsBoundAtRunTimeAndListsAdapters) {
    std::vector<plat::AdapterDesc> adapters{plat::AdapterDesc{L"stale", 1, 2}};
    ASSERT_TRUE(plat::enumerateAdapters(adapters));
    ASSERT_FALSE(adapters.empty()) << "this system has a software renderer at least";
    for (const plat::AdapterDesc& adapter : adapters) {
        EXPECT_NE(adapter.description, L"stale");
        EXPECT_EQ(adapter.description.find(L'\0'), std::wstring::npos);
    }
}

TEST(TaskScheduler, UnknownTaskDoesNotExistAndCannotBeDeleted) {
    // No COM on this thread: the calls must enter it themselves.
    EXPECT_FALSE(plat::scheduledTaskExists(L"OndravelWinTestNoSuchTask"));
    EXPECT_FALSE(plat::deleteScheduledTask(L"OndravelWinTestNoSuchTask"));
    plat::LogonTask task{L"stale", {L"stale"}, {L"stale"}};
    EXPECT_FALSE(plat::findLogonTask(L"OndravelWinTestNoSuchTask", task));
    EXPECT_TRUE(task.principal.empty());
    EXPECT_TRUE(task.logonTriggers.empty());
    EXPECT_TRUE(task.commands.empty());
}

TEST(TaskScheduler, LogonTaskRegistersAndDeletes) {
    const std::wstring name = L"OndravelWinTestLogonTask";
    const std::wstring command = L"\"C:\\Program Files\\Ondravel\\ondravel.exe\"";
    const std::wstring user = plat::currentUserSid();
    plat::deleteScheduledTask(name);
    if (!plat::registerLogonTask(name, user, command)) {
        GTEST_SKIP() << "this Task Scheduler cannot build the task (Wine: IPrincipal::put_LogonType is a stub)";
    }
    EXPECT_TRUE(plat::scheduledTaskExists(name));
    // It runs as this user, starts at this user's logon alone, and starts
    // the program.
    plat::LogonTask task;
    EXPECT_TRUE(plat::findLogonTask(name, task));
    EXPECT_EQ(task.principal, user);
    EXPECT_EQ(task.logonTriggers, std::vector<std::wstring>{user});
    EXPECT_EQ(task.commands, std::vector<std::wstring>{command});
    EXPECT_TRUE(plat::deleteScheduledTask(name));
    EXPECT_FALSE(plat::scheduledTaskExists(name));
}

// A new definition from the Task Scheduler, filled in part by part as the
// registration does and read back: what this Task Scheduler keeps of each.
class LogonTaskDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        entered_ = true;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                               service_.putVoid())));
        VARIANT empty;
        VariantInit(&empty);
        ASSERT_TRUE(SUCCEEDED(service_->Connect(empty, empty, empty, empty)));
        ASSERT_TRUE(SUCCEEDED(service_->NewTask(0, definition_.put())) && definition_);
    }
    void TearDown() override {
        definition_.reset();
        service_.reset();
        if (entered_) CoUninitialize();
    }
    ITaskDefinition& definition() { return *definition_.get(); }
    // Whether this Task Scheduler can count what a definition holds.
    bool countsTriggers() {
        plat::win32::ComPtr<ITriggerCollection> triggers;
        LONG count = 0;
        return SUCCEEDED(definition().get_Triggers(triggers.put())) && triggers &&
               SUCCEEDED(triggers->get_Count(&count));
    }
    bool countsActions() {
        plat::win32::ComPtr<IActionCollection> actions;
        LONG count = 0;
        return SUCCEEDED(definition().get_Actions(actions.put())) && actions && SUCCEEDED(actions->get_Count(&count));
    }

private:
    bool entered_ = false;
    plat::win32::ComPtr<ITaskService> service_;
    plat::win32::ComPtr<ITaskDefinition> definition_;
};

TEST_F(LogonTaskDefinition, SettingsRunAtNormalPriorityWithoutLimitsOrBatteryConditions) {
    const bool all = plat::win32::setLogonTaskSettings(definition());
    plat::win32::ComPtr<ITaskSettings> settings;
    ASSERT_TRUE(SUCCEEDED(definition().get_Settings(settings.put())) && settings);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_TRUE(SUCCEEDED(settings->get_DisallowStartIfOnBatteries(&flag)) && flag == VARIANT_FALSE);
    flag = VARIANT_TRUE;
    EXPECT_TRUE(SUCCEEDED(settings->get_StopIfGoingOnBatteries(&flag)) && flag == VARIANT_FALSE);
    plat::win32::Bstr limit;
    ASSERT_TRUE(SUCCEEDED(settings->get_ExecutionTimeLimit(limit.put())) && limit);
    EXPECT_EQ(std::wstring(limit.get()), L"PT0S");
    int priority = 0;
    ASSERT_TRUE(SUCCEEDED(settings->get_Priority(&priority)));
    if (!all && priority != 4)
        GTEST_SKIP() << "this Task Scheduler does not keep a priority (Wine: put_Priority is a stub)";
    EXPECT_TRUE(all);
    EXPECT_EQ(priority, 4) << "normal priority, as a program started by hand";
}

TEST_F(LogonTaskDefinition, TheTriggerNamesTheUserBySidAndANameIsNotLookedUp) {
    if (!countsTriggers()) GTEST_SKIP() << "this Task Scheduler keeps no triggers (Wine: get_Count is a stub)";
    const std::wstring user = plat::currentUserSid();
    ASSERT_TRUE(plat::win32::addLogonTrigger(definition(), user));
    EXPECT_EQ(plat::win32::logonTriggerUsers(definition()), std::vector<std::wstring>{user});

    // A trigger written by older versions, with the account's name.
    wchar_t name[256] = {};
    DWORD length = 256;
    ASSERT_TRUE(GetUserNameW(name, &length));
    ASSERT_TRUE(plat::win32::addLogonTrigger(definition(), name));
    EXPECT_EQ(plat::win32::logonTriggerUsers(definition()), (std::vector<std::wstring>{user, L""}));
}

TEST_F(LogonTaskDefinition, EachActionsProgramIsReadBackAsStored) {
    if (!countsActions()) GTEST_SKIP() << "this Task Scheduler keeps no actions (Wine: get_Count is a stub)";
    const std::wstring program = L"\"C:\\Program Files\\Ondravel\\ondravel.exe\"";
    ASSERT_TRUE(plat::win32::addExecAction(definition(), program));
    EXPECT_EQ(plat::win32::actionCommands(definition()), std::vector<std::wstring>{program});
    ASSERT_TRUE(plat::win32::addExecAction(definition(), L"C:\\Old\\ondravel.exe"));
    EXPECT_EQ(plat::win32::actionCommands(definition()),
              (std::vector<std::wstring>{program, L"C:\\Old\\ondravel.exe"}));
}

TEST_F(LogonTaskDefinition, ThePrincipalIsTheUserBySidWithAnInteractiveTokenAtTheHighestLevel) {
    const std::wstring user = plat::currentUserSid();
    if (!plat::win32::setLogonTaskPrincipal(definition(), user)) {
        GTEST_SKIP() << "this Task Scheduler does not keep a principal (Wine: put_LogonType is a stub)";
    }
    EXPECT_EQ(plat::win32::principalUser(definition()), user);
    plat::win32::ComPtr<IPrincipal> principal;
    ASSERT_TRUE(SUCCEEDED(definition().get_Principal(principal.put())) && principal);
    TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
    EXPECT_TRUE(SUCCEEDED(principal->get_LogonType(&logon)) && logon == TASK_LOGON_INTERACTIVE_TOKEN);
    TASK_RUNLEVEL_TYPE level = TASK_RUNLEVEL_LUA;
    EXPECT_TRUE(SUCCEEDED(principal->get_RunLevel(&level)) && level == TASK_RUNLEVEL_HIGHEST);
}

}  // namespace
