// Fault injection on the simulated machine: calls are counted only while a
// count runs, and the planned one fails the way that call fails on Windows.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "platform/clipboard.h"
#include "platform/devices.h"
#include "platform/dxgi.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sim/sim.h"
#include "platform/tray.h"
#include "platform/wmi.h"

namespace {

using plat::RegRoot;

// Checks fault injection on the simulated machine. SetUp seeds a reset machine with a drive
// answer, a WMI query, a registry value, two adapters, a logon task and clipboard text. Each
// wrapper below turns one platform call into text. The table test runs each wrapper three ways.
// With no count running, nothing is recorded. Under sim::startCounting() it finds the 1-based
// position of the named call among the counted calls and that call's number of failure ways. Then,
// for each way, startCounting({k, way}) makes exactly that call fail, and after stopCounting the
// wrapper gives its normal text again.
const std::wstring kDrive = L"\\\\.\\PhysicalDrive0";
const std::wstring kNs = L"ROOT\\WMI";
const std::wstring kQuery = L"SELECT * FROM Things";

class SimFaults : public ::testing::Test {
protected:
    // The table test calls this again after each sim::reset, so every piece of state a case may
    // change has to be reseeded here.
    void SetUp() override {
        sim::reset();
        sim::answerIoctl(kDrive, win::kIoctlDiskGetLengthInfo, {1, 2, 3, 4, 5, 6, 7, 8});
        sim::WmiQueryAnswer answer;
        answer.objects = {{{L"Name", std::wstring(L"one")}}, {{L"Name", std::wstring(L"two")}}};
        sim::setWmiQuery(kNs, kQuery, answer);
        sim::setRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"V", 7);
        sim::setAdapters(std::vector<plat::AdapterDesc>{{L"GPU A", 0x10DE, 1}, {L"GPU B", 0x1002, 2}});
        sim::scheduledTasks()[L"T"] = sim::logonTaskOf(sim::kFirstUserSid, L"cmd");
        // Leaves "old" on the clipboard so copied() can show whether a failed copy kept, replaced
        // or emptied it.
        plat::copyTextToClipboard(nullptr, L"old", 4);
        // Taken after seeding, so the check in TearDown measures only WMI objects left live by the
        // test's own calls.
        wmiBefore_ = sim::liveWmiObjects();
    }
    void TearDown() override {
        sim::reset();
        // Compared after the reset, against the count taken once seeding was done.
        EXPECT_EQ(sim::liveWmiObjects(), wmiBefore_);
    }

private:
    int wmiBefore_ = 0;
};

// The result of one call, as text.
using Call = std::function<std::string()>;

std::string lengthAnswer() {
    const plat::DeviceFile file = plat::DeviceFile::open(kDrive, win::kGenericRead);
    std::array<std::uint8_t, 8> out{};
    std::uint32_t returned = 99;
    const bool ok = file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, out.data(), 8, &returned);
    // Under an injected CreateFileW failure this reads "failed 0", so the failed ioctl leaves 0 in
    // returned rather than the starting 99; one DeviceIoControl failure way instead gives a short
    // answer, "ok 4".
    return (ok ? "ok " : "failed ") + std::to_string(returned);
}

// How the enumeration's first Next ends, and how many objects follow.
std::string enumeration() {
    const plat::WmiLocator locator = plat::WmiLocator::create();
    const plat::WmiService service = locator.connect(kNs);
    plat::WmiEnumerator objects;
    service.execQuery(kQuery, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    plat::WmiObject object;
    std::string out;
    // A timed-out Next is recorded and the loop goes on, so way 2 of the first Next gives "timed
    // out;object;object;". A failure ends the text with "failed;", and End stops the loop.
    for (plat::WmiNext next; (next = objects.nextObject(0, object)) != plat::WmiNext::End;) {
        if (next == plat::WmiNext::Failed) return out + "failed;";
        out += next == plat::WmiNext::TimedOut ? "timed out;" : "object;";
    }
    return out;
}

// What the query itself answers.
std::string query() {
    const plat::WmiService service = plat::WmiLocator::create().connect(kNs);
    plat::WmiEnumerator objects;
    const long hr = service.execQuery(kQuery, win::kWbemFlagForwardOnlyReturnImmediately, objects);
    // A disconnect is told apart from other failures; success needs both a zero result and a
    // usable enumerator.
    if (hr == win::kRpcEDisconnected) return "disconnected";
    return hr == 0 && objects ? "enumerator" : "failed";
}

std::string trayEntryAdded() {
    const bool added = plat::shellNotifyIcon(win::kNimAdd, plat::TrayEntry{});
    // Deleting right after adding means the next run starts with no entry; only the add decides
    // the result.
    plat::shellNotifyIcon(win::kNimDelete, plat::TrayEntry{});
    return added ? "added" : "failed";
}

// Converts each wide character to char on its own, which only fits the ASCII text these tests use.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// One copy of "new" over the "old" the clipboard held: whether it was copied,
// and what the clipboard holds after it.
std::string copied() {
    const bool ok = plat::copyTextToClipboard(nullptr, L"new", 4);
    const auto held = sim::clipboardText();
    // Per the table, a GlobalAlloc or OpenClipboard failure keeps "old", an EmptyClipboard failure
    // still copies "new", and a SetClipboardData failure leaves nothing.
    return std::string(ok ? "copied" : "failed") + ", holds " + (held ? narrow(held->data()) : "nothing");
}

std::string adapters() {
    std::vector<plat::AdapterDesc> found;
    // Only a failure before enumeration gives "no factory". A failing EnumAdapters gives an empty
    // list, and a failing GetDesc drops just that adapter: failing the first leaves "GPU B;".
    if (!plat::enumerateAdapters(found)) return "no factory";
    std::string names;
    for (const plat::AdapterDesc& adapter : found) names += narrow(adapter.description) + ";";
    return names;
}

// The users the task "T" names: its principal, then one per logon trigger
// ("?" for none).
std::string taskUsers() {
    plat::LogonTask users;
    if (!plat::findLogonTask(L"T", users)) return "not found";
    std::string out = "found " + narrow(users.principal) + " /";
    // An empty principal prints nothing, so an unreadable definition gives "found  /".
    for (const std::wstring& user : users.logonTriggers) out += " " + (user.empty() ? "?" : narrow(user));
    return out;
}

std::string registration() {
    const bool ok = plat::registerLogonTask(L"U", sim::kFirstUserSid, L"cmd");
    // Checks the simulated task store directly, so it shows whether "U" exists whatever the call
    // returned.
    return std::string(ok ? "registered" : "failed") +
           (sim::scheduledTasks().count(L"U") != 0 ? ", there" : ", absent");
}

std::string mutex() {
    bool existed = false;
    const plat::NamedMutex m = plat::NamedMutex::create(L"M", existed);
    // The second CreateMutexW way reports that the mutex existed while still giving no handle.
    return std::string(m ? "handle" : "no handle") + (existed ? ", existed" : "");
}

TEST_F(SimFaults, ThePlannedCallFailsEachWayItCanOthersSucceed) {
    struct Case {
        const char* what;
        Call call;
        const char* name;  // counted as
        int ways;
        std::string normal;
        std::vector<std::string> failed;  // per way
        const wchar_t* about = nullptr;   // the first call of the name counted, else the first with this about
    };
    // SetUp's task names the first user as principal and in one logon trigger, so the normal text
    // shows that SID twice.
    const std::string user = narrow(sim::kFirstUserSid);
    const std::string usersTask = "found " + user + " / " + user;
    const Case cases[] = {
        {"brush",
         [] { return std::string(plat::createSolidBrush(0) ? "brush" : "null"); },
         "CreateSolidBrush",
         1,
         "brush",
         {"null"}},
        {"registry read",
         [] {
             std::uint32_t v = 0;
             return plat::readRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"V", v) ? std::to_string(v)
                                                                                           : std::string("none");
         },
         "RegQueryValueExW",
         1,
         "7",
         {"none"}},
        {"tray", trayEntryAdded, "Shell_NotifyIconW", 1, "added", {"failed"}},
        {"device I/O control", lengthAnswer, "CreateFileW", 1, "ok 8", {"failed 0"}},
        {"device I/O control", lengthAnswer, "DeviceIoControl", 2, "ok 8", {"failed 0", "ok 4"}},
        {"WMI enumeration",
         enumeration,
         "IEnumWbemClassObject::Next",
         3,
         "object;object;",
         {"", "timed out;object;object;", "failed;"}},
        {"the Next that ends an enumeration",
         enumeration,
         "IEnumWbemClassObject::Next",
         3,
         "object;object;",
         {"object;object;", "object;object;timed out;", "object;object;failed;"},
         L"the end"},
        {"WMI query", query, "IWbemServices::ExecQuery", 2, "enumerator", {"failed", "disconnected"}},
        {"mutex", mutex, "CreateMutexW", 2, "handle", {"no handle", "no handle, existed"}},
        {"clipboard", copied, "GlobalAlloc", 1, "copied, holds new", {"failed, holds old"}},
        {"clipboard", copied, "OpenClipboard", 1, "copied, holds new", {"failed, holds old"}},
        {"clipboard", copied, "EmptyClipboard", 1, "copied, holds new", {"copied, holds new"}},
        {"clipboard", copied, "SetClipboardData", 1, "copied, holds new", {"failed, holds nothing"}},
        {"DXGI", adapters, "LoadLibraryExW", 1, "GPU A;GPU B;", {"no factory"}, L"dxgi.dll"},
        {"DXGI", adapters, "GetProcAddress", 1, "GPU A;GPU B;", {"no factory"}, L"CreateDXGIFactory"},
        {"DXGI", adapters, "CreateDXGIFactory", 1, "GPU A;GPU B;", {"no factory"}},
        {"DXGI", adapters, "IDXGIFactory::EnumAdapters", 1, "GPU A;GPU B;", {""}},
        {"DXGI", adapters, "IDXGIAdapter::GetDesc", 1, "GPU A;GPU B;", {"GPU B;"}},
        {"scheduler", taskUsers, "CoCreateInstance", 1, usersTask, {"not found"}, L"TaskScheduler"},
        {"scheduler", taskUsers, "ITaskService::Connect", 1, usersTask, {"not found"}},
        {"scheduler", taskUsers, "ITaskFolder::GetTask", 1, usersTask, {"not found"}},
        {"task found, definition unreadable", taskUsers, "IRegisteredTask::get_Definition", 1, usersTask, {"found  /"}},
        {"scheduler", taskUsers, "IPrincipal::get_UserId", 1, usersTask, {"found  / " + user}},
        {"scheduler", taskUsers, "ITriggerCollection::get_Item", 1, usersTask, {"found " + user + " /"}},
        {"scheduler", taskUsers, "ConvertStringSidToSidW", 1, usersTask, {"found  / " + user}},
        {"scheduler", taskUsers, "QueryInterface", 1, usersTask, {"found " + user + " / ?"}, L"ILogonTrigger"},
        {"registration", registration, "ITaskService::NewTask", 1, "registered, there", {"failed, absent"}},
        {"registration",
         registration,
         "ITaskSettings::put_ExecutionTimeLimit",
         1,
         "registered, there",
         {"failed, absent"}},
        {"registration", registration, "ITaskSettings::put_Priority", 1, "registered, there", {"failed, absent"}},
        {"registration", registration, "ILogonTrigger::put_UserId", 1, "registered, there", {"failed, absent"}},
        {"registration", registration, "IExecAction::put_Path", 1, "registered, there", {"failed, absent"}},
        {"registration",
         registration,
         "ITaskFolder::RegisterTaskDefinition",
         1,
         "registered, there",
         {"failed, absent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A previous case may have registered "U", changed the clipboard or taken handles, so each
        // case starts from a reseeded machine.
        sim::reset();
        SetUp();
        EXPECT_EQ(c.call(), c.normal) << "without a count";
        // Calls made while no count runs are not recorded.
        EXPECT_TRUE(sim::countedCalls().empty());

        sim::startCounting();
        EXPECT_EQ(c.call(), c.normal) << "counted, failing nothing";
        std::size_t k = 0;
        // Keeps the first match, where k is 1-based and 0 means none. With about set to L"the
        // end", the Next that ends the enumeration is picked instead of the first Next.
        for (std::size_t i = 0; i < sim::countedCalls().size() && k == 0; ++i) {
            const sim::CountedCall& counted = sim::countedCalls()[i];
            if (counted.name == c.name && (c.about == nullptr || counted.about == c.about)) k = i + 1;
        }
        ASSERT_NE(k, 0u) << c.name << " was not counted";
        EXPECT_EQ(sim::countedCalls()[k - 1].ways, c.ways);
        // A count started without a plan fails no call.
        EXPECT_EQ(sim::failedCall(), nullptr);

        for (int way = 1; way <= c.ways; ++way) {
            sim::reset();
            SetUp();
            // Plans call number k to fail in the given way, so only that one call misbehaves.
            sim::startCounting({k, way});
            EXPECT_EQ(c.call(), c.failed[way - 1]) << "way " << way;
            ASSERT_NE(sim::failedCall(), nullptr);
            EXPECT_EQ(sim::failedCall()->name, c.name);
            sim::stopCounting();
            // Once the count stops, the same call succeeds, so the planned failure does not
            // outlast its count.
            EXPECT_EQ(c.call(), c.normal) << "after the count";
        }
    }
}

TEST_F(SimFaults, ACountRecordsNamesAndWhatTheyWereAboutUntilItStopsOrTheMachineIsReset) {
    std::uint32_t v = 0;
    plat::readRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"V", v);
    // The read succeeds, yet without a running count it leaves no record.
    EXPECT_TRUE(sim::countedCalls().empty()) << "nothing is recorded while no count runs";

    sim::startCounting();
    plat::readRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"V", v);
    plat::readRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"Missing", v);  // fails anyway: not counted
    plat::writeRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"W", 1);
    sim::stopCounting();
    // Made after stopCounting, so this write is not recorded and the list keeps two entries.
    plat::writeRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"W", 2);
    ASSERT_EQ(sim::countedCalls().size(), 2u);
    EXPECT_EQ(sim::countedCalls()[0].name, "RegQueryValueExW");
    EXPECT_EQ(sim::countedCalls()[0].about, L"V");
    EXPECT_EQ(sim::countedCalls()[1].name, "RegSetValueExW");
    EXPECT_EQ(sim::countedCalls()[1].about, L"W");

    // Plans the first counted call to fail; the reset that follows clears the plan along with the
    // record.
    sim::startCounting({1});
    sim::reset();
    EXPECT_TRUE(sim::countedCalls().empty());
    // After the reset, this write would have been call 1 under the old plan, yet it succeeds.
    EXPECT_TRUE(plat::writeRegistryDword(RegRoot::CurrentUser, L"Software\\T", L"W", 3))
        << "a reset ends the count and its plan";
}

}  // namespace
