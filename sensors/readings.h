// The readings model: what the sensors found and read, shared by every layer
// above. A leaf: it includes nothing of sensors/, so every source can use the
// model without reaching the refresh cycle that calls it (refresh_cycle.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// No reading: what every source answers when it has nothing.
constexpr double kNoReading = -999.0;

// One named temperature: an ACPI thermal zone.
struct NamedTemp {
    std::wstring name;
    double temp = kNoReading;
};

// One physical drive, found once at start-up; afterwards only `temp` changes.
struct DriveInfo {
    std::int32_t index = 0;  // n of "\\.\PhysicalDrive%d"
    std::wstring model;
    std::wstring bus;
    double sizeGB = 0.0;  // decimal gigabytes
    double temp = kNoReading;
};

// NVML device handle of GPU 0; null when no GPU is monitored. A GPU the
// library lost keeps its (stale) handle here until it is selected afresh, so
// its line stays, without a reading (nvml_gpu.h).
extern void* g_gpu;
extern std::wstring g_gpuName;
extern double g_gpuTemp;
extern std::vector<NamedTemp> g_acpi;
extern std::vector<DriveInfo> g_drives;
extern std::int32_t g_tick;

// A temperature counts as a reading strictly between -50 and 150 (NaN fails).
bool validTemp(double t);
