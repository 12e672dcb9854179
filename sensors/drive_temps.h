// How a drive's temperature is chosen among its sources. Shared by drive
// discovery and the drive pass of the refresh cycle, and kept free of device
// handles so that the order of the sources can be exercised on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "sensors/readings.h"

// "\\.\PhysicalDrive<n>".
std::wstring physicalDrivePath(std::int32_t driveNumber);

constexpr std::uint32_t kBusTypeNvme = 17;

// The direct queries of one open drive, each answering °C or kNoReading.
// Every one is called at most once, and only when the ones before it gave
// nothing usable.
struct DirectTempSources {
    std::function<double()> nvme;             // property, then the health log
    std::function<double()> smart;            // SMART attributes 194, then 190
    std::function<double()> storageProperty;  // the storage temperature property
    // Whether the drive says it is spun down, asked without waking it before
    // SMART and the property; a drive that cannot say counts as awake. Unset:
    // never asked, the drive counts as awake.
    std::function<bool()> spunDown;
};
// The queries of drive_sources.h on `drive`; `driveNumber` is the low byte of
// the drive's index.
DirectTempSources directTempSources(const plat::DeviceFile& drive, std::uint8_t driveNumber);

// A drive's temperature, and whether the drive said it is spun down (then
// nothing else was asked of it).
struct DriveReading {
    double temp = kNoReading;
    bool asleep = false;
};

// Discovery's first temperature: for bus type 17 (NVMe) whatever nvme()
// answers; otherwise, unless the drive is spun down (no reading then), SMART
// if it is a reading, else whatever the storage property answers.
DriveReading firstDriveTemp(std::uint32_t busType, const DirectTempSources& sources);

// The drive pass: an NVMe drive (bus label exactly "NVMe") takes whatever
// nvme() answers; any other drive keeps `drive.temp` while it is spun down,
// else takes the first reading of SMART and the storage property, and keeps
// `drive.temp` when neither gives one.
DriveReading renewedDriveTemp(const DriveInfo& drive, const DirectTempSources& sources);

bool everyDriveHasReading(const std::vector<DriveInfo>& drives);

// Drives without a reading take the value mapped to their index, as is;
// drives with a reading are never touched.
void fillMissingTemps(std::vector<DriveInfo>& drives, const std::map<int, double>& temps);

constexpr std::uint64_t kStorageCacheLifetimeMs = 25000;

// The storage counters are fetched again when they were never fetched, or
// more than 25000 ms ago (unsigned difference, so exactly 25000 ms still
// counts as fresh). An empty answer is a fetch like any other: a drive the
// counters know nothing about (a USB stick, a card reader, a virtual disk)
// would otherwise have them asked again on every drive pass.
bool storageCacheNeedsFetch(std::uint64_t nowMs, std::optional<std::uint64_t> lastFetchMs);

// The last step of the drive pass. When every drive has a reading (or there
// are no drives) nothing else happens: neither the clock nor `fetch` is
// called. Otherwise the clock is read once; if storageCacheNeedsFetch, `cache`
// is replaced whole by fetch()'s answer (even an empty one) and `lastFetchMs`
// set to that time; then fillMissingTemps from the cache.
void fillFromStorageCache(std::vector<DriveInfo>& drives, std::map<int, double>& cache,
                          std::optional<std::uint64_t>& lastFetchMs, const std::function<std::uint64_t()>& clock,
                          const std::function<std::map<int, double>()>& fetch);
