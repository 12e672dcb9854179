#include "sensors/refresh_cycle.h"

#include <cstdint>
#include <map>
#include <optional>

#include "platform/clock.h"
#include "platform/devices.h"
#include "sensors/acpi_zones.h"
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

void refreshDriveTemps() {
    for (DriveInfo& drive : g_drives) {
        // Read-write only: a drive that discovery could open only read-only
        // cannot answer these queries and is left to the storage counters.
        const plat::DeviceFile file =
            plat::DeviceFile::open(physicalDrivePath(drive.index), win::kGenericRead | win::kGenericWrite);
        if (!file) continue;
        drive.temp = renewedDriveTemp(drive, directTempSources(file, static_cast<std::uint8_t>(drive.index & 0xFF)));
    }
    fillFromStorageCache(g_drives, s_wmiCache, s_lastWmiFetch, plat::tickCount64, storageWmiTemps);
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
}
