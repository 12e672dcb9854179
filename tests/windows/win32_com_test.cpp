// The COM part of the Win32 layer against the real (Wine) system: WMI
// connections, queries and typed property reads; the Task Scheduler.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dxgi.h"
#include "platform/scheduler.h"
#include "platform/user.h"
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
    plat::LogonTaskUsers users{L"stale", {L"stale"}};
    EXPECT_FALSE(plat::findLogonTask(L"OndravelWinTestNoSuchTask", users));
    EXPECT_TRUE(users.principal.empty());
    EXPECT_TRUE(users.logonTriggers.empty());
}

TEST(TaskScheduler, LogonTaskRegistersAndDeletes) {
    const std::wstring name = L"OndravelWinTestLogonTask";
    plat::deleteScheduledTask(name);
    if (!plat::registerLogonTask(name, L"C:\\Program Files\\Ondravel\\ondravel.exe")) {
        GTEST_SKIP() << "this Task Scheduler cannot build the task (Wine: IPrincipal::put_LogonType is a stub)";
    }
    EXPECT_TRUE(plat::scheduledTaskExists(name));
    // It runs as this user and starts at this user's logon alone.
    plat::LogonTaskUsers users;
    EXPECT_TRUE(plat::findLogonTask(name, users));
    EXPECT_EQ(users.principal, plat::currentUserSid());
    EXPECT_EQ(users.logonTriggers, std::vector<std::wstring>{plat::currentUserSid()});
    EXPECT_TRUE(plat::deleteScheduledTask(name));
    EXPECT_FALSE(plat::scheduledTaskExists(name));
}

}  // namespace
