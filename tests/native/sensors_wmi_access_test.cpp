// The WMI connections and the one query pattern.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "platform/wmi.h"
#include "sensors/drive_sources.h"
#include "sensors/refresh_cycle.h"
#include "sensors/storage_counters.h"
#include "sensors/wmi_access.h"
#include "sensors/source_rest.h"
#include "sensors_fixture.h"

namespace {

// Copies of the texts the code sends; the simulator matches on the exact strings.
const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";

using WmiConnectTest = SensorsTest;

// For S_OK, S_FALSE and RPC_E_CHANGED_MODE, COM security is set up and both namespaces are
// connected, ROOT\WMI first. On E_FAIL nothing is set up and no connection is attempted.
TEST_F(WmiConnectTest, ComInitialisationDecidesWhetherAnythingConnects) {
    const struct {
        const char* what;
        long hr;
        bool connects;
    } cases[] = {
        {"S_OK", win::kSOk, true},
        {"S_FALSE, already initialised", win::kSFalse, true},
        {"RPC_E_CHANGED_MODE", win::kRpcEChangedMode, true},
        {"E_FAIL", win::kEFail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a machine without connections, so an earlier row's handles cannot
        // pass for success.
        forgetEverything();
        sim::addWmiNamespace(kWmiNs, {});
        sim::addWmiNamespace(kStorageNs, {});
        sim::setComInitResult(c.hr);

        connectWmi();

        // g_wmi and g_wmiStorage are tested as handles that convert to bool: true only while
        // connected.
        EXPECT_EQ(static_cast<bool>(g_wmi), c.connects);
        EXPECT_EQ(static_cast<bool>(g_wmiStorage), c.connects);
        EXPECT_EQ(sim::comSecurityInitialized(), c.connects);
        if (c.connects) {
            EXPECT_EQ(sim::wmiConnectLog(), (std::vector<std::wstring>{kWmiNs, kStorageNs}));
        } else {
            EXPECT_TRUE(sim::wmiConnectLog().empty());
        }
    }
}

// Whether ROOT\WMI refuses the connection or does not exist, the storage namespace is still tried,
// and both attempts appear in the log in order.
TEST_F(WmiConnectTest, StorageNamespaceIsTriedWhenRootWmiFails) {
    const struct {
        const char* what;
        bool rootWmiExists;
        bool storageFails;
    } cases[] = {
        {"ROOT\\WMI refuses the connection", true, false},
        {"ROOT\\WMI does not exist", false, false},
        {"both refuse", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forgetEverything();
        sim::WmiNamespace failing;
        failing.connectFails = true;
        if (c.rootWmiExists) sim::addWmiNamespace(kWmiNs, failing);
        sim::addWmiNamespace(kStorageNs, c.storageFails ? failing : sim::WmiNamespace{});

        connectWmi();

        EXPECT_FALSE(g_wmi);
        EXPECT_EQ(static_cast<bool>(g_wmiStorage), !c.storageFails);
        EXPECT_EQ(sim::wmiConnectLog(), (std::vector<std::wstring>{kWmiNs, kStorageNs}));
    }
}

// The converse case: a storage failure leaves the ROOT\WMI connection in place.
TEST_F(WmiConnectTest, StorageNamespaceMayFailAlone) {
    sim::addWmiNamespace(kWmiNs, {});
    sim::WmiNamespace failing;
    failing.connectFails = true;
    sim::addWmiNamespace(kStorageNs, failing);

    connectWmi();

    EXPECT_TRUE(g_wmi);
    EXPECT_FALSE(g_wmiStorage);
}

// Without a locator no namespace is even asked for.
TEST_F(WmiConnectTest, NoLocatorConnectsNothing) {
    sim::addWmiNamespace(kWmiNs, {});
    sim::addWmiNamespace(kStorageNs, {});
    sim::setWmiLocatorFails(true);

    connectWmi();

    EXPECT_FALSE(g_wmi);
    EXPECT_FALSE(g_wmiStorage);
    EXPECT_TRUE(sim::wmiConnectLog().empty());
}

// After connecting, the live count is up by two, one per connection, because the locator used to
// connect has already been released. releaseWmi clears both handles and brings the count back to
// its start.
TEST_F(WmiConnectTest, LocatorAndBothConnectionsAreReleased) {
    const int before = sim::liveWmiObjects();
    sim::addWmiNamespace(kWmiNs, {});
    sim::addWmiNamespace(kStorageNs, {});

    connectWmi();
    EXPECT_EQ(sim::liveWmiObjects(), before + 2);  // the locator is gone already
    releaseWmi();

    EXPECT_FALSE(g_wmi);
    EXPECT_FALSE(g_wmiStorage);
    EXPECT_EQ(sim::liveWmiObjects(), before);
}

// ---- The query pattern -----------------------------------------------------

class WmiQueryTest : public ConnectedWmiTest {
protected:
    // Carries only the two fields runZones and the zone query read.
    static sim::WmiObjectData zone(std::int32_t tenthsKelvin) {
        return {{L"CurrentTemperature", tenthsKelvin}, {L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ00_0")}};
    }

    // The temperatures of every object handed over, in order.
    std::vector<std::int32_t> runZones(bool* ok = nullptr) {
        std::vector<std::int32_t> seen;
        // forEachWmiObject calls the lambda once per delivered object and returns whether the
        // query could be run. The lambda checks that each object yields a 32-bit
        // CurrentTemperature.
        const bool result = forEachWmiObject(g_wmi, kZonesQuery, [&seen](const plat::WmiObject& object) {
            std::int32_t value = 0;
            EXPECT_TRUE(object.getInt32(L"CurrentTemperature", value));
            seen.push_back(value);
        });
        // The result is written only when the caller asks for it.
        if (ok != nullptr) *ok = result;
        return seen;
    }
};

// All three objects are handed over in order, the query goes out with flags 0x30, and every Next
// call gets 4000: three objects plus the call that found the end make four.
TEST_F(WmiQueryTest, HandsOverEveryObjectWithTheFixedFlagsAndTimeouts) {
    sim::WmiQueryAnswer answer;
    answer.objects = {zone(3132), zone(3232), zone(2982)};
    sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

    bool ok = false;
    EXPECT_EQ(runZones(&ok), (std::vector<std::int32_t>{3132, 3232, 2982}));
    EXPECT_TRUE(ok);

    ASSERT_EQ(sim::wmiQueryLog().size(), 1u);
    EXPECT_EQ(sim::wmiQueryLog()[0].ns, kWmiNs);
    EXPECT_EQ(sim::wmiQueryLog()[0].wql, kZonesQuery);
    EXPECT_EQ(sim::wmiQueryLog()[0].flags, 0x30);
    // Three objects and the call that found the end.
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>(4, 4000u)));
}

// With timeOutAt 1, the first object is handed over and the second Next call times out. That ends
// the enumeration after two calls with no retry.
TEST_F(WmiQueryTest, TimeOutEndsTheEnumeration) {
    sim::WmiQueryAnswer answer;
    answer.objects = {zone(3132), zone(3232), zone(2982)};
    answer.timeOutAt = 1;
    sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

    EXPECT_EQ(runZones(), std::vector<std::int32_t>{3132});
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>(2, 4000u)));
}

// A failing HRESULT, a success that comes with a null enumerator, and a query the namespace does
// not know all hand over nothing, return false and release every object they made.
TEST_F(WmiQueryTest, FailedQueriesHandOverNothing) {
    const struct {
        const char* what;
        bool configure;
        long hr;
        bool nullEnumerator;
    } cases[] = {
        {"negative result", true, win::kEFail, false},
        {"success without enumerator", true, win::kSOk, true},
        {"query the namespace does not know", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::WmiQueryAnswer answer;
        answer.hr = c.hr;
        answer.nullEnumerator = c.nullEnumerator;
        answer.objects = {zone(3132)};
        // Clears the previous row's query so that the "unknown query" row really is unknown.
        sim::wmiNamespace(kWmiNs)->queries.clear();
        if (c.configure) sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

        bool ok = true;
        EXPECT_TRUE(runZones(&ok).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(sim::liveWmiObjects(), liveBefore);
    }
}

// With the connection released, the function returns false without sending any query.
TEST_F(WmiQueryTest, EmptyConnectionSendsNoQuery) {
    releaseWmi();
    liveBefore = sim::liveWmiObjects();
    bool ok = true;
    EXPECT_TRUE(runZones(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(sim::wmiQueryLog().empty());
}

// ---- Resting a namespace that times out ------------------------------------

TEST(SourceRest, FirstLengthDoublingToTenMinutesUntilAnAnswer) {
    // A fresh SourceRest is not resting at any time, whether 0 or 5000.
    SourceRest rest;
    EXPECT_FALSE(resting(rest, 0));
    EXPECT_FALSE(resting(rest, 5000));

    // With kFirstWmiRestMs as the first length (60000 here), each failure doubles the length up to
    // a cap of 600000. So 480000 is followed by 600000 instead of 960000, and 600000 then stays.
    const std::uint64_t lengths[] = {60000, 120000, 240000, 480000, 600000, 600000};
    std::uint64_t now = 1000;
    for (const std::uint64_t length : lengths) {
        SCOPED_TRACE(length);
        restAfterFailure(rest, now, kFirstWmiRestMs);
        EXPECT_EQ(rest.lengthMs, length);
        // Resting holds from the failure time up to length - 1 later and ends exactly at length.
        EXPECT_TRUE(resting(rest, now));
        EXPECT_TRUE(resting(rest, now + length - 1));
        EXPECT_FALSE(resting(rest, now + length));
        // The next failure comes 3000 after the rest ended. Having waited out the rest does not
        // reset the length; only sourceAnswered does.
        now += length + 3000;
    }

    // One answer clears the rest and sends the next failure back to the first length.
    sourceAnswered(rest);
    EXPECT_FALSE(resting(rest, now));
    restAfterFailure(rest, now, kFirstWmiRestMs);
    EXPECT_EQ(rest.lengthMs, 60000u) << "one answer and the next time-out starts over";

    // The first length is the source's own; the doubling and its end are shared.
    SourceRest gpu;
    // A different first length (5000) doubles the same way, to 10000 and then 20000.
    for (const std::uint64_t length : {5000u, 10000u, 20000u}) {
        restAfterFailure(gpu, now, 5000);
        EXPECT_EQ(gpu.lengthMs, length);
    }

    // The clock may have wrapped between the time-out and now.
    SourceRest late;
    // The failure is stamped 256 before the 64-bit clock wraps. At 0x10, 272 have elapsed, which
    // is still resting. At 60000, 60256 have elapsed, so the rest is over. This holds only because
    // the elapsed time is the unsigned difference.
    restAfterFailure(late, 0xFFFFFFFFFFFFFF00ull, kFirstWmiRestMs);
    EXPECT_TRUE(resting(late, 0x10));
    EXPECT_FALSE(resting(late, 60000));
}

class WmiRestTest : public ConnectedWmiTest {
protected:
    // Starts the simulated clock at 5000000, well clear of zero, for the rest arithmetic.
    void SetUp() override {
        ConnectedWmiTest::SetUp();
        sim::setTickCount(5000000);
    }
    static sim::WmiObjectData zone(std::int32_t tenthsKelvin) {
        return {{L"CurrentTemperature", tenthsKelvin}, {L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ00")}};
    }
    static void setZones(int timeOutAt) {
        sim::WmiQueryAnswer answer;
        answer.objects = {zone(3132), zone(3232)};
        answer.timeOutAt = timeOutAt;
        sim::setWmiQuery(kWmiNs, kZonesQuery, answer);
    }
    // Counts the logged queries that went to one namespace.
    static int queriesOf(const std::wstring& ns) {
        int count = 0;
        for (const sim::WmiQueryCall& call : sim::wmiQueryLog()) count += call.ns == ns ? 1 : 0;
        return count;
    }
    // One timer tick's reading of the zones; whether the query was sent.
    static bool zonesAsked() {
        // One refreshSensors(false) stands for one timer tick. The zones were asked if exactly one
        // new ROOT\WMI query appeared.
        const int before = queriesOf(kWmiNs);
        refreshSensors(false);
        return queriesOf(kWmiNs) == before + 1;
    }
};

// setZones(0) makes every enumeration time out on its first object, so each ask starts a new rest.
// In each round the ask made exactly when the rest runs out goes through and times out again,
// setting up the next, doubled rest.
TEST_F(WmiRestTest, HungZoneProviderCostsOnePausePerRestNotOnePerTick) {
    setZones(0);  // every enumeration times out on its first object
    EXPECT_TRUE(zonesAsked());
    EXPECT_TRUE(g_acpi.empty());

    for (const std::uint64_t rest : {60000u, 120000u, 240000u, 480000u, 600000u, 600000u}) {
        SCOPED_TRACE(rest);
        sim::advanceTickCount(1000);
        EXPECT_FALSE(zonesAsked());
        // After this step the clock stands at rest - 1000 past the time-out, still inside the
        // rest.
        sim::advanceTickCount(rest - 2000);
        EXPECT_FALSE(zonesAsked());
        sim::advanceTickCount(1000);
        EXPECT_TRUE(zonesAsked());  // the rest is over: asked again, and it times out again
    }

    // The provider recovers: one answer, and every tick asks again.
    setZones(-1);
    sim::advanceTickCount(600000);
    EXPECT_TRUE(zonesAsked());
    ASSERT_EQ(g_acpi.size(), 2u);
    for (int tick = 0; tick < 3; ++tick) {
        sim::advanceTickCount(1000);
        EXPECT_TRUE(zonesAsked());
    }
    // A new time-out starts over at 60 s.
    setZones(1);
    sim::advanceTickCount(1000);
    EXPECT_TRUE(zonesAsked());
    EXPECT_EQ(g_acpi.size(), 1u);  // what came before the time-out stays
    sim::advanceTickCount(59999);
    EXPECT_FALSE(zonesAsked());
    sim::advanceTickCount(1);
    EXPECT_TRUE(zonesAsked());
}

// While nothing times out, the clock is never read. The storage fetch here fails on an unknown
// disks query, and that ordinary failure reads no clock either.
TEST_F(WmiRestTest, HealthyNamespacesNeverReadTheClock) {
    setZones(-1);
    const int reads = sim::tickCountReads();
    for (int tick = 0; tick < 5; ++tick) EXPECT_TRUE(zonesAsked());
    EXPECT_TRUE(storageWmiTemps().empty());
    EXPECT_EQ(sim::tickCountReads(), reads);
}

// The zones' time-out rests only ROOT\WMI, so storage is still asked. The storage disks
// enumeration then times out on its own and starts its own rest. At the zones' 60000 mark, storage
// is still 1000 short of its own.
TEST_F(WmiRestTest, EachNamespaceRestsOnItsOwn) {
    setZones(0);
    EXPECT_TRUE(zonesAsked());
    sim::advanceTickCount(1000);
    EXPECT_FALSE(zonesAsked());
    // The storage counters live with another provider and are still asked.
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 1);

    sim::WmiQueryAnswer disks;
    disks.objects = {{{L"DeviceId", std::wstring(L"0")}, {L"ObjectId", std::wstring(L"{d0}")}}};
    disks.timeOutAt = 0;
    sim::setWmiQuery(kStorageNs, kDisksQuery, disks);
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 2);
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 2);  // now this one rests too

    setZones(-1);
    sim::advanceTickCount(59000);  // 60 s after the zones' time-out, 59 s after the storage one
    EXPECT_TRUE(zonesAsked());
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 2);
}

// Disk 1's counter hangs. Disk 0's value is kept, and the fetch stops there: three queries (the
// list and two counters) and four Next calls. A fetch that ended in a time-out does not count as
// an answer, so the next rest doubles even though disk 0 answered. Only a full fetch ends the
// rest.
TEST_F(WmiRestTest, ACounterThatTimesOutEndsTheFetchAndOnlyAWholeAnswerEndsTheRest) {
    const std::wstring disksQuery = kDisksQuery;
    auto objectId = [](int n) { return L"{disk" + std::to_wstring(n) + L"}"; };
    sim::WmiQueryAnswer disks;
    for (int n = 0; n < 3; ++n)
        disks.objects.push_back({{L"DeviceId", std::to_wstring(n)}, {L"ObjectId", objectId(n)}});
    sim::setWmiQuery(kStorageNs, disksQuery, disks);
    auto setCounter = [&](int n, int timeOutAt) {
        sim::WmiQueryAnswer counter;
        counter.objects = {{{L"Temperature", std::int32_t{30 + n}}}};
        counter.timeOutAt = timeOutAt;
        sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(objectId(n)), counter);
    };
    setCounter(0, -1);
    setCounter(1, 0);  // hangs
    setCounter(2, -1);

    // Disk 0 answers, disk 1 times out: disk 2 is not asked, nor is the disk
    // list read any further.
    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 30.0}}));
    EXPECT_EQ(queriesOf(kStorageNs), 3);
    // Disk 0, its counter, disk 1, its counter; no Next for disk 2.
    EXPECT_EQ(sim::wmiNextTimeouts().size(), 4u);

    // Within the rest nothing is asked; after it, the same again: disk 0's
    // answer inside the fetch does not end the rest, so it doubles.
    sim::advanceTickCount(59999);
    // During the rest the function returns an empty map, not the last values, and sends nothing.
    EXPECT_TRUE(storageWmiTemps().empty());
    EXPECT_EQ(queriesOf(kStorageNs), 3);
    sim::advanceTickCount(1);
    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 30.0}}));
    EXPECT_EQ(queriesOf(kStorageNs), 6);
    // Measured from the second time-out, 119999 is still inside the doubled 120000 rest.
    sim::advanceTickCount(119999);
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 6);

    // A whole fetch without a time-out ends the rest.
    setCounter(1, -1);
    sim::advanceTickCount(1);
    // The first complete fetch sends the list and three counters (four queries, ten in all) and
    // ends the rest, so the very next call fetches again straight away (fourteen).
    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 30.0}, {1, 31.0}, {2, 32.0}}));
    EXPECT_EQ(queriesOf(kStorageNs), 10);
    storageWmiTemps();
    EXPECT_EQ(queriesOf(kStorageNs), 14);
}

// ---- A service that goes away and comes back --------------------------------

class WmiServiceGoneTest : public WmiRestTest {
protected:
    // Counts connection attempts made to one namespace.
    static int connectsTo(const std::wstring& ns) {
        int count = 0;
        for (const std::wstring& asked : sim::wmiConnectLog()) count += asked == ns ? 1 : 0;
        return count;
    }
    // One disk, {d0}, whose counter reports 36, so the storage reading can be checked alongside
    // zone failures.
    static void setDisks() {
        sim::WmiQueryAnswer disks;
        disks.objects = {{{L"DeviceId", std::wstring(L"0")}, {L"ObjectId", std::wstring(L"{d0}")}}};
        sim::setWmiQuery(kStorageNs, kDisksQuery, disks);
        sim::WmiQueryAnswer counter;
        counter.objects = {{{L"Temperature", std::int32_t{36}}}};
        sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(L"{d0}"), counter);
    }
    // For tables whose every row needs a fresh machine with both connections.
    void freshMachine() { ConnectedWmiTest::SetUp(); }
};

// After a service restart the old connection fails and is dropped and released, and the zones read
// empty. For kFirstWmiRestMs nothing connects or queries. At its end one new connection is made,
// both zones come back, and the new connection's locator is released.
TEST_F(WmiServiceGoneTest, ARestartedServiceIsConnectedAgainAfterTheRestAndServesAsBefore) {
    setZones(-1);
    EXPECT_TRUE(zonesAsked());
    ASSERT_EQ(g_acpi.size(), 2u);

    // The service restarts after an update: the old connection answers
    // RPC_E_DISCONNECTED and is dropped; the zones show no reading.
    sim::stopWmiService();
    sim::startWmiService();
    EXPECT_TRUE(zonesAsked());
    EXPECT_TRUE(g_acpi.empty());
    EXPECT_FALSE(g_wmi);
    EXPECT_EQ(sim::liveWmiObjects(), liveBefore - 1) << "the dropped connection is released";

    // Nothing is asked or connected during the rest, then one connection.
    sim::advanceTickCount(kFirstWmiRestMs - 1);
    EXPECT_FALSE(zonesAsked());
    EXPECT_EQ(connectsTo(kWmiNs), 0);
    sim::advanceTickCount(1);
    EXPECT_TRUE(zonesAsked());
    EXPECT_EQ(connectsTo(kWmiNs), 1);
    EXPECT_EQ(g_acpi.size(), 2u);
    EXPECT_EQ(sim::liveWmiObjects(), liveBefore) << "the locator of the new connection is released";

    // One clean answer and it is back to normal: every tick asks, the clock
    // stays unread, and the next loss rests it for 60 s again, not 120 s.
    const int reads = sim::tickCountReads();
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(zonesAsked());
    EXPECT_EQ(sim::tickCountReads(), reads);
    sim::stopWmiService();
    sim::startWmiService();
    EXPECT_TRUE(zonesAsked());
    sim::advanceTickCount(kFirstWmiRestMs);
    EXPECT_TRUE(zonesAsked());
    EXPECT_EQ(g_acpi.size(), 2u);
    EXPECT_EQ(connectsTo(kWmiNs), 2);
}

// With the service stopped, the query fails and g_wmi is dropped. After the first rest the
// reconnect is tried and fails, so no query follows and the rest doubles. Starting the service
// does not cut that second rest short; the reconnect comes only at 2 * kFirstWmiRestMs.
TEST_F(WmiServiceGoneTest, AServiceStillDownIsTriedAgainAfterTwiceTheRest) {
    setZones(-1);
    sim::stopWmiService();
    EXPECT_TRUE(zonesAsked());
    EXPECT_FALSE(g_wmi);

    sim::advanceTickCount(kFirstWmiRestMs);
    EXPECT_FALSE(zonesAsked());  // the connection could not be made: no query
    EXPECT_EQ(connectsTo(kWmiNs), 1);
    sim::startWmiService();
    sim::advanceTickCount(2 * kFirstWmiRestMs - 1);
    EXPECT_FALSE(zonesAsked());
    EXPECT_EQ(connectsTo(kWmiNs), 1);
    sim::advanceTickCount(1);
    EXPECT_TRUE(zonesAsked());
    EXPECT_EQ(connectsTo(kWmiNs), 2);
    EXPECT_EQ(g_acpi.size(), 2u);
}

// The RPC and WBEM codes marked gone drop g_wmi and rest ROOT\WMI. Any other failure keeps the
// connection, and the zones are asked again on the next tick. Each code is tried from ExecQuery
// and from Next; in the Next case failAt 1 lets one zone through first.
TEST_F(WmiServiceGoneTest, OnlyTheCodesOfAGoneServiceDropOnlyThatNamespace) {
    const struct {
        const char* what;
        long hr;
        bool gone;
    } codes[] = {
        {"RPC_E_DISCONNECTED", win::hresult(0x80010108u), true},
        {"RPC_S_SERVER_UNAVAILABLE", win::hresult(0x800706BAu), true},
        {"RPC_S_CALL_FAILED", win::hresult(0x800706BEu), true},
        {"RPC_S_CALL_FAILED_DNE", win::hresult(0x800706BFu), true},
        {"RPC_E_SERVER_DIED", win::hresult(0x80010007u), true},
        {"RPC_E_SERVER_DIED_DNE", win::hresult(0x80010012u), true},
        {"WBEM_E_TRANSPORT_FAILURE", win::hresult(0x80041015u), true},
        {"WBEM_E_SHUTTING_DOWN", win::hresult(0x80041033u), true},
        {"WBEM_E_INVALID_CLASS: a machine without the class", win::hresult(0x80041010u), false},
        {"WBEM_E_NOT_SUPPORTED", win::hresult(0x8004100Cu), false},
        {"E_FAIL", win::kEFail, false},
    };
    for (const bool inNext : {false, true}) {
        for (const auto& c : codes) {
            SCOPED_TRACE(std::string(c.what) + (inNext ? " from Next" : " from ExecQuery"));
            // Reruns the fixture setup so each row starts with both connections and a fresh clock.
            freshMachine();
            sim::setTickCount(5000000);
            setDisks();
            sim::WmiQueryAnswer zones;
            zones.objects = {zone(3132), zone(3232)};
            if (inNext) {
                zones.failAt = 1;
                zones.failResult = c.hr;
            } else {
                zones.hr = c.hr;
            }
            sim::setWmiQuery(kWmiNs, kZonesQuery, zones);

            EXPECT_TRUE(zonesAsked());
            // A failure in Next keeps the one zone delivered before it, while a failing ExecQuery
            // leaves none.
            EXPECT_EQ(g_acpi.size(), inNext ? 1u : 0u) << "what came before the failure stays";
            EXPECT_EQ(static_cast<bool>(g_wmi), !c.gone);
            sim::advanceTickCount(1000);
            EXPECT_EQ(zonesAsked(), !c.gone) << "a gone connection rests; any other failure is asked again";
            // The storage namespace is neither dropped nor rested.
            EXPECT_TRUE(g_wmiStorage);
            EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 36.0}}));
            // No reconnect happens within this second: a gone namespace is still resting, and for
            // the other codes the connection was never dropped.
            EXPECT_TRUE(sim::wmiConnectLog().empty());
            // After a drop, the released connection lowers the live count, so the baseline used by
            // later checks moves down by one.
            if (c.gone) liveBefore = sim::liveWmiObjects();
        }
    }
}

// Disk 1's counter query fails with RPC_S_CALL_FAILED. That drops only the storage connection
// partway through, keeps disk 0's value, leaves disk 2 unasked and leaves g_wmi alone. Once the
// first rest is over, the reconnected namespace returns all three disks.
TEST_F(WmiServiceGoneTest, AGoneConnectionInsideTheDiskEnumerationEndsTheFetch) {
    auto setCounter = [](int n, long hr) {
        sim::WmiQueryAnswer counter;
        counter.objects = {{{L"Temperature", std::int32_t{30 + n}}}};
        counter.hr = hr;
        sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(L"{d" + std::to_wstring(n) + L"}"), counter);
    };
    sim::WmiQueryAnswer disks;
    for (int n = 0; n < 3; ++n) {
        disks.objects.push_back({{L"DeviceId", std::to_wstring(n)}, {L"ObjectId", L"{d" + std::to_wstring(n) + L"}"}});
        setCounter(n, n == 1 ? win::kRpcSCallFailed : win::kSOk);
    }
    sim::setWmiQuery(kStorageNs, kDisksQuery, disks);

    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 30.0}}));
    EXPECT_FALSE(g_wmiStorage);
    EXPECT_EQ(queriesOf(kStorageNs), 3) << "disk 2 is not asked for on a dropped connection";
    EXPECT_TRUE(g_wmi);
    // The dropped storage connection has been released, so the live baseline is taken again.
    liveBefore = sim::liveWmiObjects();

    setCounter(1, win::kSOk);
    sim::advanceTickCount(kFirstWmiRestMs - 1);
    EXPECT_TRUE(storageWmiTemps().empty());
    sim::advanceTickCount(1);
    // The reconnect happens exactly at kFirstWmiRestMs, and the fetch on the new connection is
    // complete.
    EXPECT_EQ(storageWmiTemps(), (std::map<int, double>{{0, 30.0}, {1, 31.0}, {2, 32.0}}));
    liveBefore = sim::liveWmiObjects();
}

// ---- A namespace that could not be connected at start-up ------------------------

TEST_F(WmiConnectTest, ANamespaceNotConnectedAtStartUpIsTriedAgainAfterItsRest) {
    // A start-up that fails because the service is not running, or because there is no locator
    // yet, starts a rest and connects both namespaces after it. When COM itself failed, WMI is
    // never retried for the rest of the run.
    const struct {
        const char* what;
        long comResult;
        bool locatorFails;
        bool retried;
    } cases[] = {
        {"the service does not run yet", win::kSOk, false, true},
        {"no locator yet", win::kSOk, true, true},
        {"COM did not come up: no WMI for the run", win::kEFail, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forgetEverything();
        sim::setTickCount(1000000);
        sim::addWmiNamespace(kWmiNs, {});
        sim::addWmiNamespace(kStorageNs, {});
        // An empty answer is configured for the zone query so a retried connection has something
        // to ask.
        sim::setWmiQuery(kWmiNs, kZonesQuery, {});
        sim::setComInitResult(c.comResult);
        sim::setWmiLocatorFails(c.locatorFails);
        sim::stopWmiService();

        connectWmi();
        EXPECT_FALSE(g_wmi);
        EXPECT_FALSE(g_wmiStorage);

        // At logon the service comes up a little later.
        sim::startWmiService();
        sim::setWmiLocatorFails(false);
        // Clearing the logs leaves only attempts made after the service has started.
        sim::clearWmiLogs();
        // One tick short of the rest, neither the refresh nor the storage fetch attempts a
        // connection.
        sim::advanceTickCount(kFirstWmiRestMs - 1);
        refreshSensors(false);
        storageWmiTemps();
        EXPECT_TRUE(sim::wmiConnectLog().empty());
        sim::advanceTickCount(1);
        refreshSensors(false);
        storageWmiTemps();
        EXPECT_EQ(static_cast<bool>(g_wmi), c.retried);
        EXPECT_EQ(static_cast<bool>(g_wmiStorage), c.retried);
        if (c.retried) {
            EXPECT_EQ(sim::wmiConnectLog(), (std::vector<std::wstring>{kWmiNs, kStorageNs}));
            // Two queries after the retry: the zones and the storage disk list.
            ASSERT_EQ(sim::wmiQueryLog().size(), 2u);
        } else {
            EXPECT_TRUE(sim::wmiConnectLog().empty());
            EXPECT_TRUE(sim::wmiQueryLog().empty());
        }
        // Releases both connections so the next row starts without them.
        releaseWmi();
    }
}

}  // namespace
