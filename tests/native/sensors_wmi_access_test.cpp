// The WMI connections and the one query pattern.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/wmi_access.h"
#include "sensors_fixture.h"

namespace {

const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kZonesQuery =
    L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";

using WmiConnectTest = SensorsTest;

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
        forgetEverything();
        sim::addWmiNamespace(kWmiNs, {});
        sim::addWmiNamespace(kStorageNs, {});
        sim::setComInitResult(c.hr);

        connectWmi();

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

TEST_F(WmiConnectTest, StorageNamespaceMayFailAlone) {
    sim::addWmiNamespace(kWmiNs, {});
    sim::WmiNamespace failing;
    failing.connectFails = true;
    sim::addWmiNamespace(kStorageNs, failing);

    connectWmi();

    EXPECT_TRUE(g_wmi);
    EXPECT_FALSE(g_wmiStorage);
}

TEST_F(WmiConnectTest, NoLocatorConnectsNothing) {
    sim::addWmiNamespace(kWmiNs, {});
    sim::addWmiNamespace(kStorageNs, {});
    sim::setWmiLocatorFails(true);

    connectWmi();

    EXPECT_FALSE(g_wmi);
    EXPECT_FALSE(g_wmiStorage);
    EXPECT_TRUE(sim::wmiConnectLog().empty());
}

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
    static sim::WmiObjectData zone(std::int32_t tenthsKelvin) {
        return {{L"CurrentTemperature", tenthsKelvin}, {L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ00_0")}};
    }

    // The temperatures of every object handed over, in order.
    std::vector<std::int32_t> runZones(bool* ok = nullptr) {
        std::vector<std::int32_t> seen;
        const bool result = forEachWmiObject(g_wmi, kZonesQuery, [&seen](const plat::WmiObject& object) {
            std::int32_t value = 0;
            EXPECT_TRUE(object.getInt32(L"CurrentTemperature", value));
            seen.push_back(value);
        });
        if (ok != nullptr) *ok = result;
        return seen;
    }
};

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

TEST_F(WmiQueryTest, TimeOutEndsTheEnumeration) {
    sim::WmiQueryAnswer answer;
    answer.objects = {zone(3132), zone(3232), zone(2982)};
    answer.timeOutAt = 1;
    sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

    EXPECT_EQ(runZones(), std::vector<std::int32_t>{3132});
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>(2, 4000u)));
}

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
        sim::wmiNamespace(kWmiNs)->queries.clear();
        if (c.configure) sim::setWmiQuery(kWmiNs, kZonesQuery, answer);

        bool ok = true;
        EXPECT_TRUE(runZones(&ok).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(sim::liveWmiObjects(), liveBefore);
    }
}

TEST_F(WmiQueryTest, EmptyConnectionSendsNoQuery) {
    releaseWmi();
    liveBefore = sim::liveWmiObjects();
    bool ok = true;
    EXPECT_TRUE(runZones(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(sim::wmiQueryLog().empty());
}

}  // namespace
