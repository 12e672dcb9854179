// Discovery and the drive pass with the real sources over the simulated
// machine: SMART blocks, property and health log answers, and the storage
// reliability counters in the storage namespace.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_temps.h"
#include "sensors/drive_discovery.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/storage_counters.h"
#include "sensors/wmi_access.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::nvmeHealthLogAnswer;
using fixtures::powerModeAnswer;
using fixtures::SimDrive;
using fixtures::smartAnswer;
using fixtures::smartBlock;
using fixtures::temperatureDescriptor;

const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";

constexpr std::uint32_t kSata = 11;
constexpr std::uint32_t kNvme = 17;

SimDrive sataWithSmart(std::uint8_t celsius) {
    SimDrive drive;
    drive.busType = kSata;
    drive.smart = smartAnswer(smartBlock({{9, 0x2C}, {190, static_cast<std::uint8_t>(celsius - 2)}, {194, celsius}}));
    return drive;
}

SimDrive nvmeWithProperty(std::int16_t celsius) {
    SimDrive drive;
    drive.busType = kNvme;
    drive.temperature = temperatureDescriptor({celsius, static_cast<std::int16_t>(celsius + 9)});
    drive.healthLog = nvmeHealthLogAnswer(static_cast<std::uint16_t>(celsius + 273));
    return drive;
}

SimDrive silent(std::uint32_t busType) {
    SimDrive drive;
    drive.busType = busType;
    return drive;
}

class DrivePassTest : public ConnectedWmiTest {
protected:
    void TearDown() override {
        EXPECT_EQ(sim::openDeviceHandles(), 0);
        ConnectedWmiTest::TearDown();
    }

    // The storage counters: drive number -> temperature, one disk each.
    static void setCounters(const std::map<int, std::int32_t>& temps) {
        sim::WmiQueryAnswer disks;
        for (const auto& [number, celsius] : temps) {
            const std::wstring objectId =
                L"{1}\\\\PC\\root/Microsoft/Windows/Storage/Providers_v2\\SPACES_PhysicalDisk."
                L"ObjectId=\"{disk" +
                std::to_wstring(number) + L"}\"";
            disks.objects.push_back({{L"DeviceId", std::to_wstring(number)}, {L"ObjectId", objectId}});
            sim::WmiQueryAnswer counter;
            counter.objects = {{{L"Temperature", std::int32_t{celsius}}}};
            sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(objectId), counter);
        }
        sim::setWmiQuery(kStorageNs, kDisksQuery, disks);
    }

    // For tables whose every row needs a fresh machine with both connections.
    void freshMachine() { ConnectedWmiTest::SetUp(); }

    // Requests that make a spun-down disk spin up: SMART READ DATA and the
    // temperature property.
    static int wakingQueries(std::int32_t index) {
        int count = 0;
        for (const sim::IoctlCall& call : sim::ioctlLog()) {
            if (call.path != physicalDrivePath(index)) continue;
            const bool property = call.code == win::kIoctlStorageQueryProperty && call.in.size() >= 4 &&
                                  fixtures::read32(call.in, 0) != 0;
            count += call.code == win::kSmartRcvDriveData || property ? 1 : 0;
        }
        return count;
    }
    static int powerChecks(std::int32_t index) {
        int count = 0;
        for (const sim::IoctlCall& call : sim::ioctlLog())
            count += call.path == physicalDrivePath(index) && call.code == kIoctlAtaPassThrough ? 1 : 0;
        return count;
    }
};

TEST_F(DrivePassTest, SataDriveKeepsItsSmartReadingWhenItsQueriesFailAndIsNotLookedUp) {
    sataWithSmart(38).install(0);
    setCounters({{0, 55}});
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);
    EXPECT_EQ(g_drives[0].bus, L"SATA");
    EXPECT_EQ(g_drives[0].temp, 38.0);

    silent(kSata).install(0);  // SMART and the property now fail
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 38.0);

    SimDrive outOfWindow = silent(kSata);  // SMART 194 and 190 beyond 150, property 180
    outOfWindow.smart = smartAnswer(smartBlock({{194, 200}, {190, 160}}));
    outOfWindow.temperature = temperatureDescriptor({180});
    outOfWindow.install(0);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 38.0);

    EXPECT_EQ(diskQueries(), 0);
}

TEST_F(DrivePassTest, SpunDownDrivesAreNeitherWokenByDiscoveryNorByTheDrivePass) {
    const std::vector<std::uint8_t> standby = powerModeAnswer(0x00);
    const struct {
        const char* what;
        std::optional<std::vector<std::uint8_t>> power;  // unset: the pass-through fails
        bool spunDown;
    } cases[] = {
        {"0x00 standby", standby, true},
        {"0x01 standby_y", powerModeAnswer(0x01), true},
        {"0x40 NV cache, spun down", powerModeAnswer(0x40), true},
        {"0x80 idle", powerModeAnswer(0x80), false},
        {"0x82 idle_b", powerModeAnswer(0x82), false},
        {"0xFF active or idle", powerModeAnswer(0xFF), false},
        {"pass-through fails", std::nullopt, false},
        {"answer cut short", std::vector<std::uint8_t>(standby.begin(), standby.begin() + 44), false},
        {"error bit", powerModeAnswer(0x00, 0x51), false},
        {"a driver that copies back only the status", fixtures::statusOnlyPowerModeAnswer(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshMachine();
        SimDrive drive = sataWithSmart(38);
        drive.temperature = temperatureDescriptor({39});
        drive.powerMode = c.power;
        drive.install(0);
        setCounters({{0, 50}});

        // Discovery: a spun-down drive has no first temperature of its own,
        // and its storage counter is not asked for either: the storage
        // service would read it from the drive.
        discoverDrives();
        ASSERT_EQ(g_drives.size(), 1u);
        EXPECT_EQ(g_drives[0].temp, c.spunDown ? kNoReading : 38.0);
        EXPECT_EQ(diskQueries(), c.spunDown ? 1 : 0);
        EXPECT_EQ(counterQueries(), 0);
        EXPECT_EQ(powerChecks(0), 1);
        EXPECT_EQ(wakingQueries(0), c.spunDown ? 0 : 1);

        // The drive pass: it keeps what it showed.
        g_drives[0].temp = 36.0;
        sim::clearDeviceLogs();
        refreshDriveTemps();
        EXPECT_EQ(g_drives[0].temp, c.spunDown ? 36.0 : 38.0);
        EXPECT_EQ(powerChecks(0), 1);
        EXPECT_EQ(wakingQueries(0), c.spunDown ? 0 : 1);
        EXPECT_EQ(sim::openDeviceHandles(), 0);
    }
}

TEST_F(DrivePassTest, ADriveThatSpinsUpIsReadAgainAndNvmeIsNeverAsked) {
    SimDrive sata = sataWithSmart(38);
    sata.powerMode = powerModeAnswer(0xFF);
    sata.install(0);
    SimDrive nvme = nvmeWithProperty(45);
    nvme.powerMode = powerModeAnswer(0x00);  // whatever it would say
    nvme.install(1);
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[0].temp, 38.0);
    EXPECT_EQ(g_drives[1].temp, 45.0);

    sata = sataWithSmart(41);
    sata.powerMode = powerModeAnswer(0x00);  // spun down since
    sata.install(0);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 38.0);

    sata.powerMode = powerModeAnswer(0x80);  // spun up again by someone else
    sata.install(0);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 41.0);

    EXPECT_EQ(powerChecks(0), 3);
    EXPECT_EQ(powerChecks(1), 0);
    EXPECT_EQ(diskQueries(), 0);
}

TEST_F(DrivePassTest, NvmeDriveFallsToNoReadingWhenAllItsQueriesFailAndTheCacheLacksIt) {
    nvmeWithProperty(45).install(0);
    setCounters({{1, 40}});  // another drive only
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);
    EXPECT_EQ(g_drives[0].bus, L"NVMe");
    EXPECT_EQ(g_drives[0].temp, 45.0);

    silent(kNvme).install(0);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, kNoReading);
    EXPECT_EQ(diskQueries(), 1);  // looked up, not found
}

TEST_F(DrivePassTest, NvmeHealthLogStandsInForAFailedProperty) {
    SimDrive drive = silent(kNvme);
    drive.healthLog = nvmeHealthLogAnswer(313);
    drive.install(0);
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);
    EXPECT_NEAR(g_drives[0].temp, 39.85, 1e-9);

    drive.healthLog = nvmeHealthLogAnswer(65535);  // a broken sensor: the counters may stand in
    drive.install(0);
    setCounters({{0, 41}});
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 41.0);
}

TEST_F(DrivePassTest, CachedCounterNeverOverridesADirectReading) {
    SimDrive direct = silent(kSata);
    direct.temperature = temperatureDescriptor({40});  // SMART fails, the property answers
    direct.install(0);
    silent(kSata).install(1);
    setCounters({{0, 70}, {1, 35}});

    discoverDrives();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[0].temp, 40.0);
    EXPECT_EQ(g_drives[1].temp, 35.0);  // the one-shot look at discovery

    g_drives[1].temp = kNoReading;
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 40.0);
    EXPECT_EQ(g_drives[1].temp, 35.0);
}

TEST_F(DrivePassTest, PropertyOf180FromANonNvmeDriveIsNoReading) {
    SimDrive drive = silent(kSata);
    drive.temperature = temperatureDescriptor({180});
    drive.install(0);

    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);
    // Discovery keeps what the property said, which is still no reading.
    EXPECT_EQ(g_drives[0].temp, 180.0);
    EXPECT_FALSE(validTemp(g_drives[0].temp));

    setCounters({{0, 36}});
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 36.0);
}

TEST_F(DrivePassTest, DiscoveryFillsInOnceAndTheFirstPassFetchesForItself) {
    silent(kSata).install(0);
    silent(kNvme).install(2);
    setCounters({{0, 42}, {2, 44}});

    discoverDrives();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[0].temp, 42.0);
    EXPECT_EQ(g_drives[1].temp, 44.0);
    EXPECT_EQ(diskQueries(), 1);

    // The SATA drive keeps the counter value through failing queries; the
    // NVMe drive drops to no reading, so the pass fetches its own counters.
    setCounters({{0, 50}, {2, 46}});
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 42.0);
    EXPECT_EQ(g_drives[1].temp, 46.0);
    EXPECT_EQ(diskQueries(), 2);
}

TEST_F(DrivePassTest, CountersAreRefetchedOnlyAfterMoreThan25000Ms) {
    silent(kNvme).install(0);
    discoverDrives();
    sim::clearWmiLogs();

    setCounters({{0, 40}});
    sim::setTickCount(100000);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 40.0);
    EXPECT_EQ(diskQueries(), 1);

    setCounters({{0, 48}});
    sim::advanceTickCount(25000);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 40.0);  // from the cache
    EXPECT_EQ(diskQueries(), 1);

    sim::advanceTickCount(1);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[0].temp, 48.0);
    EXPECT_EQ(diskQueries(), 2);
}

TEST_F(DrivePassTest, EmptyCounterAnswerIsKeptFor25000MsLikeAnyOther) {
    // A card reader without a direct reading that the counters do not know
    // either: one storage query set per 25 s, not one per drive pass.
    silent(kSata).install(0);
    silent(7).install(1);
    setCounters({{0, 41}});
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[0].temp, 41.0);
    sim::clearWmiLogs();

    sim::setTickCount(50000);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[1].temp, kNoReading);
    EXPECT_EQ(diskQueries(), 1);

    setCounters({});  // from now on the counters answer nothing at all
    for (int pass = 1; pass <= 5; ++pass) {
        sim::advanceTickCount(5000);
        refreshDriveTemps();
    }
    EXPECT_EQ(diskQueries(), 1);  // 25000 ms after the fetch: still fresh
    sim::advanceTickCount(1);
    refreshDriveTemps();
    EXPECT_EQ(diskQueries(), 2);  // fetched, and it answered nothing

    setCounters({{1, 39}});
    for (int pass = 1; pass <= 5; ++pass) {
        sim::advanceTickCount(5000);
        refreshDriveTemps();
        EXPECT_EQ(g_drives[1].temp, kNoReading);
    }
    EXPECT_EQ(diskQueries(), 2);  // the empty answer stands as long as any other
    sim::advanceTickCount(1);
    refreshDriveTemps();
    EXPECT_EQ(g_drives[1].temp, 39.0);
    EXPECT_EQ(diskQueries(), 3);
    EXPECT_EQ(g_drives[0].temp, 41.0);
}

}  // namespace
