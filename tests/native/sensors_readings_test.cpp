// The readings model, the refresh cycle and the order of a drive's sources.
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/drive_temps.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors_fixture.h"
#include "tests/support/drive_records.h"

namespace {

// Both window ends are rejected: -50 and 150 fail while -49.95 and 149.95 pass. NaN, both
// infinities and kNoReading all fail, so comparisons alone must not let a non-finite value
// through.
TEST(ValidTemp, AcceptsOnlyTheOpenWindowBetweenMinus50And150) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double t;
        bool valid;
    } cases[] = {
        {kNoReading, false}, {-50.0, false}, {-49.95, true}, {0.0, true},  {149.95, true},
        {150.0, false},      {180.0, false}, {nan, false},   {inf, false}, {-inf, false},
    };
    for (const auto& c : cases) {
        // All rows share one test, so the traced temperature is what identifies the failing row.
        SCOPED_TRACE(c.t);
        EXPECT_EQ(validTemp(c.t), c.valid);
    }
}

// ---- GPU step ------------------------------------------------------------

struct FakeGpuTemp {
    // What the fake returns as the call's status; the "call fails" row uses 1.
    NvmlReturn result = 0;
    unsigned int value = 0;
    int calls = 0;
    int sensor = -1;
    // Starts at a value no caller would write, so a recorded 0 proves the caller zeroed the output
    // before the call.
    unsigned int presetSeen = 12345;
    NvmlDevice device = nullptr;
};
// A global because the fake is installed as a plain function pointer and cannot capture state.
FakeGpuTemp g_fakeTemp;

// Records the handle, sensor and preset output value, then writes the configured reading and
// returns the configured status.
NvmlReturn fakeGetTemperature(NvmlDevice device, int sensor, unsigned int* temp) {
    ++g_fakeTemp.calls;
    g_fakeTemp.device = device;
    g_fakeTemp.sensor = sensor;
    // Read before being overwritten, so it shows what the caller left in the output.
    g_fakeTemp.presetSeen = *temp;
    *temp = g_fakeTemp.value;
    return g_fakeTemp.result;
}

using RefreshTest = SensorsTest;

TEST_F(RefreshTest, GpuTemperatureIsTakenAsReportedOrNoReading) {
    int gpuObject = 0;
    const struct {
        const char* what;
        bool haveGpu;
        bool bound;
        NvmlReturn result;
        unsigned int value;
        // In the "call fails" row the fake still writes 70, yet kNoReading is expected, so a
        // nonzero status discards whatever was written.
        double expected;
    } cases[] = {
        {"reading", true, true, 0, 63, 63.0},
        {"zero is taken as is", true, true, 0, 0, 0.0},
        {"no range test here", true, true, 0, 200, 200.0},
        {"call fails", true, true, 1, 70, kNoReading},
        {"no GPU", false, true, 0, 63, kNoReading},
        {"not bound", true, false, 0, 63, kNoReading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Aggregate initialisation also resets calls, sensor, presetSeen and device to their
        // defaults for every row.
        g_fakeTemp = FakeGpuTemp{c.result, c.value};
        // The address of a local only serves as a non-null handle that the fake can compare
        // against.
        g_gpu = c.haveGpu ? &gpuObject : nullptr;
        pNvmlDeviceGetTemperature = c.bound ? fakeGetTemperature : nullptr;
        g_gpuTemp = 55.0;  // last tick's value must not survive

        // false leaves the drive part out, so only the GPU and the other non-drive sources are
        // refreshed.
        refreshSensors(false);

        EXPECT_EQ(g_gpuTemp, c.expected);
        // Checked only in rows where the fake actually ran.
        if (g_fakeTemp.calls > 0) {
            EXPECT_EQ(g_fakeTemp.device, &gpuObject);
            EXPECT_EQ(g_fakeTemp.sensor, 0);
            // Sensor 0 is asked for, and the output is preset to 0 rather than left holding
            // garbage.
            EXPECT_EQ(g_fakeTemp.presetSeen, 0u);
        }
    }
}

// Readings seeded with stale values must be cleared even though nothing replaces them.
TEST_F(RefreshTest, NoSourcesAtAllGiveNoReadingsAndNeitherClockNorWmi) {
    g_gpuTemp = 50.0;
    g_acpi = {NamedTemp{L"ACPI TZ00", 40.05}};
    // A snapshot, so only clock reads made during this refresh are counted.
    const int clockReads = sim::tickCountReads();

    refreshSensors(true);

    EXPECT_EQ(g_gpuTemp, kNoReading);
    EXPECT_TRUE(g_acpi.empty());
    EXPECT_TRUE(g_drives.empty());
    EXPECT_EQ(sim::tickCountReads(), clockReads);
    EXPECT_TRUE(sim::wmiQueryLog().empty());
    EXPECT_TRUE(sim::deviceOpenLog().empty());
}

// ---- The drive pass over the simulated machine ---------------------------

using test_support::drive;

// Registers a simulated device at the drive's path; with opensReadWrite false, a read-write open
// of it fails.
void addDrive(std::int32_t index, bool opensReadWrite = true) {
    sim::Device device;
    device.opensReadWrite = opensReadWrite;
    sim::addDevice(physicalDrivePath(index), device);
}

TEST_F(RefreshTest, DrivePassKeepsOrDropsReadingsByBusWhenDirectQueriesGiveNothing) {
    addDrive(0);
    addDrive(1);
    // Drive 2 cannot be opened for the queries now; drive 3 opens only
    // read-only.
    addDrive(2, /*opensReadWrite=*/false);
    addDrive(3, /*opensReadWrite=*/false);
    // drive takes the index, the bus label and the last known temperature.
    g_drives = {drive(0, L"SATA", 38.0), drive(1, L"NVMe", 45.0), drive(2, L"SATA", 37.0),
                drive(3, L"Bus0", kNoReading)};

    refreshSensors(true);

    EXPECT_EQ(g_drives[0].temp, 38.0);        // last good value kept
    EXPECT_EQ(g_drives[1].temp, kNoReading);  // NVMe takes what its query said
    EXPECT_EQ(g_drives[2].temp, 37.0);        // could not be opened: untouched
    EXPECT_EQ(g_drives[3].temp, kNoReading);

    // Each drive is looked at without access rights first (it is there and
    // awake), then opened read-write for its queries, never read-only.
    const auto& opens = sim::deviceOpenLog();
    // Four drives with two opens each: a probe and a read-write open. Drives 2 and 3 still log
    // their failed read-write attempt.
    ASSERT_EQ(opens.size(), 8u);
    for (std::size_t i = 0; i < opens.size(); ++i) {
        SCOPED_TRACE(i);
        // i / 2 pairs the log entries with drives: entries 0 and 1 belong to drive 0, and entries
        // 6 and 7 to drive 3.
        EXPECT_EQ(opens[i].path, L"\\\\.\\PhysicalDrive" + std::to_wstring(i / 2));
        EXPECT_EQ(opens[i].access, i % 2 == 0 ? win::kNoAccess : win::kGenericRead | win::kGenericWrite);
    }
    // Every handle opened during the pass has to be closed by its end.
    EXPECT_EQ(sim::openDeviceHandles(), 0);
}

TEST_F(RefreshTest, ClockIsReadOnlyWhenSomeDriveLacksAReading) {
    addDrive(0);
    addDrive(1);
    g_drives = {drive(0, L"SATA", 38.0), drive(1, L"SATA", 41.0)};
    int clockReads = sim::tickCountReads();
    refreshSensors(true);
    EXPECT_EQ(sim::tickCountReads(), clockReads);

    // Direct queries give nothing and SATA keeps its last value, so drive 1 stays without a
    // reading and the refresh must read the clock exactly once.
    g_drives[1].temp = kNoReading;
    clockReads = sim::tickCountReads();
    refreshSensors(true);
    EXPECT_EQ(sim::tickCountReads(), clockReads + 1);
}

TEST_F(RefreshTest, WithoutDrivesArgumentNoDriveIsOpened) {
    addDrive(0);
    g_drives = {drive(0, L"SATA", kNoReading)};
    refreshSensors(false);
    EXPECT_TRUE(sim::deviceOpenLog().empty());
}

// ---- Order of a drive's direct sources -------------------------------------

struct FakeSources {
    double nvme = kNoReading;
    double smart = kNoReading;
    double property = kNoReading;
    std::string calls;  // n, s, p in call order
    bool spunDown = false;
    int powerAsks = 0;

    // The lambdas capture this, so the FakeSources must outlive the returned sources. Their order
    // is NVMe, SMART, property, power check.
    DirectTempSources sources() {
        return DirectTempSources{
            [this] {
                calls += 'n';
                return nvme;
            },
            [this] {
                calls += 's';
                return smart;
            },
            [this] {
                calls += 'p';
                return property;
            },
            [this] {
                // Counts the power questions, so rows can prove whether the drive was asked at
                // all.
                ++powerAsks;
                return spunDown;
            },
        };
    }
};

// NVMe uses only its own query and never falls back. The bus label is matched case-sensitively, so
// "nvme" takes the SMART path. SMART outside the window falls to the property, and when both fail
// the previous value stays.
TEST(RenewedDriveTemp, FollowsThePrecedenceOfEachBus) {
    const struct {
        const char* what;
        const wchar_t* bus;
        double previous;
        double nvme, smart, property;
        double expected;
        const char* calls;
    } cases[] = {
        {"NVMe reading", L"NVMe", 45.0, 41.85, 30, 30, 41.85, "n"},
        {"NVMe without reading falls to none", L"NVMe", 45.0, kNoReading, 30, 30, kNoReading, "n"},
        {"label is case-sensitive", L"nvme", 45.0, 41.85, 30, 31, 30.0, "s"},
        {"SMART first", L"SATA", kNoReading, 50, 37, 39, 37.0, "s"},
        {"property when SMART is out of range", L"SATA", kNoReading, 50, 180, 39, 39.0, "sp"},
        {"keeps last value when both fail", L"SATA", 38.0, 50, kNoReading, kNoReading, 38.0, "sp"},
        {"window limits are no reading", L"SAS", 38.0, 50, 150, -50, 38.0, "sp"},
        {"nothing ever", L"Bus0", kNoReading, 50, kNoReading, kNoReading, kNoReading, "sp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The defaulted spunDown of false makes the power check report the drive as awake.
        FakeSources fake{c.nvme, c.smart, c.property, {}};
        DriveInfo d = drive(4, c.bus, c.previous);
        EXPECT_EQ(renewedDriveTemp(d, fake.sources()).temp, c.expected);
        // The call string shows that querying stops at the first valid source.
        EXPECT_EQ(fake.calls, c.calls);
    }
}

// Bus type 17 selects NVMe and 11 SATA, while 0 (description failed) still takes the SMART path.
// Unlike the renewal, the property value is accepted unchecked: 200 is kept.
TEST(FirstDriveTemp, ChoosesNvmeByBusNumberAndTakesThePropertyAsIs) {
    const struct {
        const char* what;
        std::uint32_t busType;
        double nvme, smart, property;
        double expected;
        const char* calls;
    } cases[] = {
        {"NVMe by number", 17, kNoReading, 40, 40, kNoReading, "n"},
        {"NVMe reading", 17, 41.85, 40, 40, 41.85, "n"},
        {"SATA SMART", 11, 50, 36, 39, 36.0, "s"},
        {"SATA SMART 180, property nothing", 11, 50, 180, kNoReading, kNoReading, "sp"},
        {"property taken whatever it says", 11, 50, 180, 200, 200.0, "sp"},
        {"failed description, SMART path", 0, 50, kNoReading, 33, 33.0, "sp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSources fake{c.nvme, c.smart, c.property, {}};
        EXPECT_EQ(firstDriveTemp(c.busType, fake.sources()).temp, c.expected);
        EXPECT_EQ(fake.calls, c.calls);
    }
}

TEST(DriveTemps, ASpunDownDriveOnAnyBusButNvmeIsNotQueried) {
    const struct {
        const char* what;
        const wchar_t* bus;
        std::uint32_t busType;
        bool spunDown;
        double previous;
        double renewed;  // the drive pass
        double first;    // discovery
        const char* calls;
        int powerAsks;
    } cases[] = {
        {"SATA spun down keeps its reading", L"SATA", 11, true, 38.0, 38.0, kNoReading, "", 1},
        {"SATA spun down without a reading", L"SATA", 11, true, kNoReading, kNoReading, kNoReading, "", 1},
        {"USB spun down", L"USB", 7, true, 30.0, 30.0, kNoReading, "", 1},
        {"failed description spun down", L"Bus0", 0, true, 33.0, 33.0, kNoReading, "", 1},
        {"SATA awake is queried", L"SATA", 11, false, 38.0, 36.0, 36.0, "s", 1},
        {"NVMe is never asked", L"NVMe", 17, true, 45.0, 41.85, 41.85, "n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every source has a valid answer, so only the power check decides whether one is used.
        FakeSources pass{41.85, 36, 39, {}, c.spunDown};
        const DriveReading renewed = renewedDriveTemp(drive(2, c.bus, c.previous), pass.sources());
        EXPECT_EQ(renewed.temp, c.renewed);
        // NVMe never asks, so it is not marked asleep even when spunDown is true.
        EXPECT_EQ(renewed.asleep, c.powerAsks == 1 && c.spunDown);
        EXPECT_EQ(pass.calls, c.calls);
        EXPECT_EQ(pass.powerAsks, c.powerAsks);

        FakeSources discovery{41.85, 36, 39, {}, c.spunDown};
        const DriveReading first = firstDriveTemp(c.busType, discovery.sources());
        // Discovery has no earlier value to keep, so a sleeping drive gets kNoReading there.
        EXPECT_EQ(first.temp, c.first);
        EXPECT_EQ(first.asleep, renewed.asleep);
        EXPECT_EQ(discovery.calls, c.calls);
        EXPECT_EQ(discovery.powerAsks, c.powerAsks);
    }
    // Sources that cannot ask (none given) are queried as if awake.
    FakeSources awake{50, 37, 39, {}, true};
    DirectTempSources withoutPowerCheck = awake.sources();
    // Without a power check the drive counts as awake: SMART's 37 wins in both functions.
    withoutPowerCheck.spunDown = nullptr;
    EXPECT_EQ(renewedDriveTemp(drive(2, L"SATA", 30.0), withoutPowerCheck).temp, 37.0);
    EXPECT_EQ(firstDriveTemp(11, withoutPowerCheck).temp, 37.0);
}

// ---- The storage counter cache ---------------------------------------------

TEST(StorageCacheNeedsFetch, FetchesFirstThenAfterMoreThan25000Ms) {
    const struct {
        const char* what;
        std::uint64_t now;
        // nullopt means never fetched, so 0 stays usable as a real fetch time.
        std::optional<std::uint64_t> last;
        bool fetch;
    } cases[] = {
        {"exactly 25000 ms", 25000, 0, false},
        {"25001 ms", 25001, 0, true},
        {"exactly 25000 ms, late clock", 100025000, 100000000, false},
        {"25001 ms, late clock", 100025001, 100000000, true},
        {"1 ms after a fetch, whatever it answered", 100001, 100000, false},
        {"same instant as a fetch", 100000, 100000, false},
        {"fresh", 110000, 100000, false},
        {"clock behind last fetch wraps", 5, 10, true},
        {"never fetched", 100000, std::nullopt, true},
        {"never fetched, clock at 0", 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fetch needs strictly more than 25000 ms. Unsigned subtraction makes 5 - 10 wrap to a
        // huge span, so a clock behind the last fetch refetches.
        EXPECT_EQ(storageCacheNeedsFetch(c.now, c.last), c.fetch);
    }
}

TEST(FillMissingTemps, FillsOnlyDrivesWithoutReadingThatTheMapKnows) {
    std::vector<DriveInfo> drives = {drive(0, L"SATA", 40.0), drive(1, L"SATA", kNoReading), drive(2, L"SATA", 150.0),
                                     drive(3, L"NVMe", kNoReading), drive(5, L"SATA", 180.0)};
    // Keys are drive indexes, not vector positions: key 4 matches no drive, and drives[4] is drive
    // 5. The 150 and 180 readings fall outside the window and are replaced; drive 3 is absent from
    // the map and keeps kNoReading.
    fillMissingTemps(drives, {{0, 55.0}, {1, 33.0}, {2, 44.0}, {4, 60.0}, {5, 119.0}});
    EXPECT_EQ(drives[0].temp, 40.0);  // a valid reading wins over the counters
    EXPECT_EQ(drives[1].temp, 33.0);
    EXPECT_EQ(drives[2].temp, 44.0);
    EXPECT_EQ(drives[3].temp, kNoReading);
    EXPECT_EQ(drives[4].temp, 119.0);
}

// The cache step with a fake clock and a fake fetch that count their calls.
class StorageCacheStep : public ::testing::Test {
protected:
    std::map<int, double> cache;
    std::optional<std::uint64_t> lastFetch;
    std::uint64_t now = 0;
    int clockReads = 0;
    std::map<int, double> fetchAnswer;
    int fetches = 0;

    // The cache and lastFetch persist across runs. The clock and fetch lambdas count their calls
    // so tests can prove when each was used.
    void run(std::vector<DriveInfo>& drives) {
        fillFromStorageCache(
            drives, cache, lastFetch,
            [this] {
                ++clockReads;
                return now;
            },
            [this] {
                ++fetches;
                return fetchAnswer;
            });
    }
};

// No drive needs a value, so even a long-stale cache is neither checked nor refreshed, and the
// cached 70 never overrides 40.
TEST_F(StorageCacheStep, EveryDriveValidTouchesNeitherClockNorFetch) {
    std::vector<DriveInfo> drives = {drive(0, L"SATA", 38.0), drive(3, L"NVMe", 40.0)};
    cache = {{3, 70.0}};
    lastFetch = 1000;
    now = 999999;
    run(drives);
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(lastFetch, 1000u);
    EXPECT_EQ(drives[1].temp, 40.0);
}

TEST_F(StorageCacheStep, NoDrivesTouchNothing) {
    std::vector<DriveInfo> drives;
    run(drives);
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(fetches, 0);
}

TEST_F(StorageCacheStep, CacheExactly25000MsOldIsUsedOneMsLaterRefetched) {
    std::vector<DriveInfo> drives = {drive(5, L"SATA", kNoReading)};
    cache = {{5, 40.0}};
    lastFetch = 1000;
    fetchAnswer = {{5, 41.0}};

    // 26000 - 1000 is exactly 25000 ms, so the cached 40 is used. At 26001 the span is 25001 and a
    // fetch happens.
    now = 26000;
    run(drives);
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(clockReads, 1);
    EXPECT_EQ(drives[0].temp, 40.0);
    EXPECT_EQ(lastFetch, 1000u);

    // Reset so the drive needs the cache again on the next run.
    drives[0].temp = kNoReading;
    now = 26001;
    run(drives);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(drives[0].temp, 41.0);
    EXPECT_EQ(lastFetch, 26001u);
    // A fetch replaces the cache wholesale and stamps lastFetch with that run's clock.
    EXPECT_EQ(cache, fetchAnswer);
}

TEST_F(StorageCacheStep, EmptyAnswerReplacesCacheAndHoldsFor25000MsLikeAnyOther) {
    std::vector<DriveInfo> drives = {drive(1, L"NVMe", kNoReading)};
    cache = {{1, 44.0}, {2, 45.0}};
    lastFetch = 0;
    now = 30000;
    run(drives);  // stale: fetched, and the empty answer replaces the old entries
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(lastFetch, 30000u);
    EXPECT_EQ(drives[0].temp, kNoReading);

    // A drive the counters do not know (a card reader, a USB stick) must not
    // have them asked again on every pass: the empty answer stands.
    fetchAnswer = {{1, 47.0}};
    // All three times are within 25000 ms of 30000, so the empty cache stands. Only 55001 passes
    // the limit.
    for (const std::uint64_t later : {30001u, 35000u, 55000u}) {
        SCOPED_TRACE(later);
        now = later;
        run(drives);
        EXPECT_EQ(fetches, 1);
        EXPECT_EQ(drives[0].temp, kNoReading);
        EXPECT_EQ(lastFetch, 30000u);
    }

    now = 55001;
    run(drives);
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(drives[0].temp, 47.0);
    EXPECT_EQ(lastFetch, 55001u);
}

// A lastFetch of nullopt forces the first fetch even at clock 0, and that fetch then records 0.
TEST_F(StorageCacheStep, FirstNeedFetchesWhateverTheClockSays) {
    std::vector<DriveInfo> drives = {drive(1, L"SATA", kNoReading)};
    fetchAnswer = {{1, 33.0}};
    now = 0;  // a machine just started: no span has passed, but nothing was fetched yet
    run(drives);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(lastFetch, 0u);
    EXPECT_EQ(drives[0].temp, 33.0);
}

// Drive 3's valid 40 beats the fetched 70, while drive 4, lacking a reading, takes 35.
TEST_F(StorageCacheStep, ValidDriveIsNeverOverriddenByTheCache) {
    std::vector<DriveInfo> drives = {drive(3, L"SATA", 40.0), drive(4, L"SATA", kNoReading)};
    now = 50000;
    fetchAnswer = {{3, 70.0}, {4, 35.0}};
    run(drives);
    EXPECT_EQ(drives[0].temp, 40.0);
    EXPECT_EQ(drives[1].temp, 35.0);
}

}  // namespace
