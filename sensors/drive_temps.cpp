/*
 * Chooses a drive's temperature from query callbacks, so the order of the sources can run without
 * a device. directTempSources binds the drive_sources.h queries to one open drive, firstDriveTemp
 * and renewedDriveTemp try them in turn, and fillFromStorageCache gives drives still without a
 * reading a value from a storage-counter map. The caller owns that map and its fetch time and
 * passes both in on each pass. The lambdas hold `drive` by reference, so the DirectTempSources
 * must not outlive the DeviceFile it was made from.
 */
#include "sensors/drive_temps.h"

#include "base/format.h"
#include "sensors/drive_sources.h"

std::wstring physicalDrivePath(std::int32_t driveNumber) { return fmt(L"\\\\.\\PhysicalDrive%d", driveNumber); }

DirectTempSources directTempSources(const plat::DeviceFile& drive, std::uint8_t driveNumber) {
    return DirectTempSources{
        [&drive] { return nvmeTemp(drive); },
        [&drive, driveNumber] { return smartTemp(drive, driveNumber); },
        [&drive] { return storageTempProp22(drive); },
        [&drive] { return driveSpunDown(drive); },
    };
}

namespace {

// A spun-down disk has to spin up to answer SMART or the property query, and
// would never stay down for long with a query every five seconds.
bool spunDown(const DirectTempSources& sources) { return sources.spunDown && sources.spunDown(); }

}  // namespace

DriveReading firstDriveTemp(std::uint32_t busType, const DirectTempSources& sources) {
    // NVMe skips the spin-down check, so an NVMe drive never reports itself asleep.
    if (busType == kBusTypeNvme) return {sources.nvme()};
    if (spunDown(sources)) return {kNoReading, true};
    const double smart = sources.smart();
    if (validTemp(smart)) return {smart};
    return {sources.storageProperty()};
}

DriveReading renewedDriveTemp(const DriveInfo& drive, const DirectTempSources& sources) {
    // Here NVMe is recognised by its label, not the bus number, and its answer replaces drive.temp
    // even when it is kNoReading.
    if (drive.bus == L"NVMe") return {sources.nvme()};
    if (spunDown(sources)) return {drive.temp, true};
    const double smart = sources.smart();
    if (validTemp(smart)) return {smart};
    const double property = sources.storageProperty();
    if (validTemp(property)) return {property};
    // A drive that stops answering keeps showing its last good value.
    return {drive.temp};
}

bool everyDriveHasReading(const std::vector<DriveInfo>& drives) {
    for (const DriveInfo& drive : drives) {
        if (!validTemp(drive.temp)) return false;
    }
    return true;
}

void fillMissingTemps(std::vector<DriveInfo>& drives, const std::map<int, double>& temps) {
    for (DriveInfo& drive : drives) {
        if (validTemp(drive.temp)) continue;
        const auto found = temps.find(drive.index);
        if (found != temps.end()) drive.temp = found->second;
    }
}

// A clock earlier than lastFetchMs wraps the unsigned difference to a huge value and forces a
// fetch.
bool storageCacheNeedsFetch(std::uint64_t nowMs, std::optional<std::uint64_t> lastFetchMs) {
    return !lastFetchMs || nowMs - *lastFetchMs > kStorageCacheLifetimeMs;
}

void fillFromStorageCache(std::vector<DriveInfo>& drives, std::map<int, double>& cache,
                          std::optional<std::uint64_t>& lastFetchMs, const std::function<std::uint64_t()>& clock,
                          const std::function<std::map<int, double>()>& fetch) {
    if (everyDriveHasReading(drives)) return;
    const std::uint64_t now = clock();
    if (storageCacheNeedsFetch(now, lastFetchMs)) {
        cache = fetch();
        lastFetchMs = now;
    }
    // This runs even without a new fetch, so a drive that lost its direct reading takes a cached
    // value up to 25000 ms old.
    fillMissingTemps(drives, cache);
}
