// The drive list following the hardware while the program runs: a drive
// unplugged, another taking its number, a drive plugged in, and drives that
// sleep; every reading shown under the drive it came from.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "sensors/drive_discovery.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/storage_counters.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::SimDrive;

const std::wstring kStorageNs = L"ROOT\\Microsoft\\Windows\\Storage";
const std::wstring kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";
constexpr std::uint32_t kSata = 11;
constexpr std::uint32_t kUsb = 7;
constexpr std::uint32_t kNvme = 17;

SimDrive disk(std::uint32_t bus, const std::string& model, const std::string& serial, std::uint8_t smartCelsius = 0) {
    SimDrive drive;
    drive.busType = bus;
    drive.model = model;
    drive.serial = serial;
    if (smartCelsius != 0) drive.smart = fixtures::smartAnswer(fixtures::smartBlock({{194, smartCelsius}}));
    drive.powerMode = fixtures::powerModeAnswer(0xFF);
    return drive;
}

class DriveChangesTest : public ConnectedWmiTest {
protected:
    void SetUp() override {
        ConnectedWmiTest::SetUp();
        sim::setTickCount(1000000);
    }
    void TearDown() override {
        EXPECT_EQ(sim::openDeviceHandles(), 0);
        ConnectedWmiTest::TearDown();
    }

    // The storage counters: drive number -> temperature, one disk each,
    // under an object id of the disk's own.
    static void setCounters(const std::map<int, std::int32_t>& temps, const std::wstring& disk = L"disk") {
        sim::WmiQueryAnswer disks;
        for (const auto& [number, celsius] : temps) {
            const std::wstring objectId = L"{" + disk + std::to_wstring(number) + L"}";
            disks.objects.push_back({{L"DeviceId", std::to_wstring(number)}, {L"ObjectId", objectId}});
            sim::WmiQueryAnswer counter;
            counter.objects = {{{L"Temperature", std::int32_t{celsius}}}};
            sim::setWmiQuery(kStorageNs, reliabilityCounterQuery(objectId), counter);
        }
        sim::setWmiQuery(kStorageNs, kDisksQuery, disks);
    }
    // Discoveries since the logs were cleared: each one opens the last
    // candidate, which no drive here is.
    static int discoveries() {
        int count = 0;
        for (const sim::OpenCall& open : sim::deviceOpenLog())
            count += open.path == physicalDrivePath(15) && open.access != win::kGenericRead ? 1 : 0;
        return count;
    }
    // Requests that make a drive answer from its medium (or spin it up).
    static int queriesOf(std::int32_t index) {
        int count = 0;
        for (const sim::IoctlCall& call : sim::ioctlLog()) {
            if (call.path != physicalDrivePath(index)) continue;
            const bool description = call.code == win::kIoctlStorageQueryProperty && call.in.size() >= 4 &&
                                     fixtures::read32(call.in, 0) == 0;
            count +=
                call.code == win::kSmartRcvDriveData || (call.code == win::kIoctlStorageQueryProperty && !description);
        }
        return count;
    }
    static void drivePass() {
        sim::advanceTickCount(5000);
        refreshDriveTemps();
    }
};

TEST_F(DriveChangesTest, ADifferentDriveTakingDriveOnesNumberNeverShowsTheOldOnesReading) {
    disk(kSata, "Samsung SSD 870 EVO 1TB", "S6PTNM0T1", 38).install(0);
    disk(kNvme, "WDC WDS100T2B0C", "21185R801", 0).install(1);  // its temperature only in the counters
    setCounters({{1, 41}});
    discoverDrives();
    drivePass();  // the counters come into the cache
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[1].model, L"WDC WDS100T2B0C");
    EXPECT_EQ(g_drives[1].temp, 41.0);
    EXPECT_EQ(diskQueries(), 2);

    // Drive 1 is unplugged and a USB disk takes its number, within the 25 s
    // that the counters of the old drive 1 are held.
    sim::removeDevice(physicalDrivePath(1));
    disk(kUsb, "Ultra Fit", "4C530001", 0).install(1);
    setCounters({{1, 29}}, L"usb");
    sim::clearDeviceLogs();
    sim::clearWmiLogs();
    drivePass();

    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(discoveries(), 1);
    EXPECT_EQ(g_drives[1].model, L"Ultra Fit");
    EXPECT_EQ(g_drives[1].bus, L"USB");
    EXPECT_EQ(g_drives[1].temp, 29.0) << "the new drive's own counter, fetched afresh: never the old 41";
    EXPECT_EQ(diskQueries(), 1);
    EXPECT_EQ(g_drives[0].temp, 38.0);

    // From now on the new drive is the one recorded: no more discoveries.
    sim::clearDeviceLogs();
    drivePass();
    drivePass();
    EXPECT_EQ(discoveries(), 0);
    EXPECT_EQ(g_drives[1].model, L"Ultra Fit");
}

TEST_F(DriveChangesTest, ADirectReadingIsNeverShownUnderTheNameOfTheDriveBefore) {
    const struct {
        const char* what;
        SimDrive newcomer;
    } cases[] = {
        {"another model", disk(kSata, "Samsung SSD 870 EVO 1TB", "S6PTNM0T1", 33)},
        {"the same model, another serial number", disk(kSata, "CT500MX500SSD1", "1951E22B", 33)},
        {"another bus", disk(kUsb, "CT500MX500SSD1", "2034E48C", 33)},
        {"no description at all",
         [] {
             SimDrive silent = disk(kSata, "", "", 33);
             silent.busType.reset();
             return silent;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshRow();
        ConnectedWmiTest::SetUp();
        disk(kSata, "CT500MX500SSD1", "2034E48C", 40).install(1);
        discoverDrives();
        ASSERT_EQ(g_drives.size(), 1u);
        EXPECT_EQ(g_drives[0].temp, 40.0);

        c.newcomer.install(1);
        sim::clearDeviceLogs();
        drivePass();
        ASSERT_EQ(g_drives.size(), 1u);
        EXPECT_EQ(discoveries(), 1);
        EXPECT_EQ(g_drives[0].temp, 33.0) << "the new drive's first reading, never the old drive's 40";
        EXPECT_EQ(g_drives[0].model, std::wstring(c.newcomer.model.begin(), c.newcomer.model.end()));
    }
}

TEST_F(DriveChangesTest, AnUnpluggedDriveLeavesTheListAndTheOthersKeepTheirReadings) {
    disk(kSata, "Disk Zero", "Z0", 38).install(0);
    disk(kUsb, "Disk Two", "T2", 0).install(2);
    disk(kSata, "Disk Three", "T3", 0).install(3);
    sim::device(physicalDrivePath(3))->poweredOn = false;  // asleep: discovery leaves it to the counters
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 3u);
    g_drives[2].temp = 35.0;  // what it showed before it went to sleep

    sim::removeDevice(physicalDrivePath(2));
    sim::clearDeviceLogs();
    drivePass();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[0].index, 0);
    EXPECT_EQ(g_drives[0].temp, 38.0);
    EXPECT_EQ(g_drives[1].index, 3);
    EXPECT_EQ(g_drives[1].temp, 35.0) << "still asleep, still the same drive: its last reading stays";
    EXPECT_EQ(queriesOf(3), 0) << "and it was not woken to find out";
}

TEST_F(DriveChangesTest, RequestsBeforeAPassMakeOneDiscoveryThere) {
    disk(kSata, "Disk Zero", "Z0", 38).install(0);
    discoverDrives();
    disk(kUsb, "Plugged In", "P1", 31).install(4);

    sim::clearDeviceLogs();
    drivePass();
    EXPECT_EQ(g_drives.size(), 1u) << "a drive plugged in is found only when asked for";
    EXPECT_EQ(discoveries(), 0);

    for (int message = 0; message < 5; ++message) requestDriveRediscovery();  // one arrival, many messages
    refreshSensors(false);  // ticks between drive passes discover nothing
    EXPECT_EQ(discoveries(), 0);
    sim::clearDeviceLogs();
    drivePass();
    EXPECT_EQ(discoveries(), 1);
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[1].index, 4);
    EXPECT_EQ(g_drives[1].model, L"Plugged In");
    EXPECT_EQ(g_drives[1].temp, 31.0);
    EXPECT_EQ(g_drives[0].temp, 38.0);
    EXPECT_EQ(queriesOf(0), 1) << "the pass that discovers reads each drive once";

    sim::clearDeviceLogs();
    drivePass();
    EXPECT_EQ(discoveries(), 0);
}

TEST_F(DriveChangesTest, WhatWindowsSaysSleepsIsNotOpenedForQueriesOnAnyBus) {
    SimDrive nvme;
    nvme.busType = kNvme;
    nvme.model = "Samsung SSD 980 PRO 1TB";
    nvme.healthLog = fixtures::nvmeHealthLogAnswer(318);
    nvme.install(0);
    disk(kSata, "Disk One", "O1", 38).install(1);
    setCounters({{0, 50}, {1, 51}});
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_NEAR(g_drives[0].temp, 44.85, 1e-9);
    EXPECT_EQ(g_drives[1].temp, 38.0);

    for (const std::int32_t index : {0, 1}) sim::device(physicalDrivePath(index))->poweredOn = false;
    sim::clearDeviceLogs();
    sim::clearWmiLogs();
    drivePass();
    EXPECT_NEAR(g_drives[0].temp, 44.85, 1e-9) << "a sleeping drive keeps what it showed";
    EXPECT_EQ(g_drives[1].temp, 38.0);
    for (const sim::OpenCall& open : sim::deviceOpenLog()) EXPECT_EQ(open.access, win::kNoAccess);
    EXPECT_EQ(sim::powerStateLog().size(), 2u);
    EXPECT_EQ(queriesOf(0) + queriesOf(1), 0);
    EXPECT_EQ(counterQueries(), 0);

    // One sleeps without a reading: the counters are fetched, but not its own.
    g_drives[1].temp = kNoReading;
    drivePass();
    EXPECT_EQ(diskQueries(), 1);
    EXPECT_EQ(counterQueries(), 0);
    EXPECT_EQ(g_drives[1].temp, kNoReading);

    // Awake again, and read; when Windows cannot say, the drive is asked.
    sim::device(physicalDrivePath(0))->poweredOn = true;
    sim::device(physicalDrivePath(1))->poweredOn.reset();
    drivePass();
    EXPECT_GT(queriesOf(0), 0);
    EXPECT_EQ(queriesOf(1), 1);
    EXPECT_EQ(g_drives[1].temp, 38.0);
}

}  // namespace
