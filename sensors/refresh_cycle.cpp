#include "sensors/refresh_cycle.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "platform/clock.h"
#include "platform/devices.h"
#include "sensors/acpi_zones.h"
#include "sensors/drive_discovery.h"
#include "sensors/drive_temps.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/storage_counters.h"

// The storage reliability counters as last fetched by the drive pass, and
// when (GetTickCount64 milliseconds; nothing before the first fetch). Nothing
// but the drive pass uses them.
static std::map<int, double> s_wmiCache;
static std::optional<std::uint64_t> s_lastWmiFetch;

void refreshSensors(bool drives) {
    g_gpuTemp = gpuTemperature();
    g_acpi = acpiZones();
    if (drives) refreshDriveTemps();
}

namespace {

// The direct readings of every drive. False, at once, when a drive is gone or
// is not the one discovery recorded under its number (another disk took the
// number of one unplugged): the list no longer says which drive a reading
// would come from, and nothing is read from that drive. Drives that say they
// sleep are added to `asleep`.
bool renewDriveTemps(std::set<int>& asleep) {
    for (DriveInfo& drive : g_drives) {
        const std::wstring path = physicalDrivePath(drive.index);
        // First without access rights: such a handle wakes nothing, and a
        // drive that opens only read-only answers on it too.
        const plat::DeviceFile probe = plat::DeviceFile::open(path, win::kNoAccess);
        if (!probe || !isDiscoveredDrive(probe, drive.index)) return false;
        if (windowsSaysAsleep(probe)) {
            asleep.insert(drive.index);  // it keeps what it showed
            continue;
        }
        // Read-write only: a drive that discovery could open only read-only
        // cannot answer these queries and is left to the storage counters.
        const plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        if (!file) continue;
        const DriveReading reading =
            renewedDriveTemp(drive, directTempSources(file, static_cast<std::uint8_t>(drive.index & 0xFF)));
        drive.temp = reading.temp;
        if (reading.asleep) asleep.insert(drive.index);
    }
    return true;
}

}  // namespace

void refreshDriveTemps() {
    std::set<int> asleep;
    if (takeDriveRediscoveryRequest() || !renewDriveTemps(asleep)) {
        asleep.clear();
        rediscoverDrives(asleep);
        // The counters were fetched for the drives the numbers stood for then.
        s_wmiCache.clear();
        s_lastWmiFetch.reset();
    }
    fillFromStorageCache(g_drives, s_wmiCache, s_lastWmiFetch, plat::tickCount64,
                         [&asleep] { return storageWmiTemps(asleep); });
}

void resetSensorState() {
    g_gpu = nullptr;
    g_gpuName.clear();
    g_gpuTemp = kNoReading;
    g_acpi.clear();
    g_drives.clear();
    g_tick = 0;
    s_wmiCache.clear();
    s_lastWmiFetch.reset();
    resetDriveDiscovery();
}
