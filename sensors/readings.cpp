#include "sensors/readings.h"

void* g_gpu = nullptr;
std::wstring g_gpuName;
double g_gpuTemp = kNoReading;
std::vector<NamedTemp> g_acpi;
std::vector<DriveInfo> g_drives;
std::int32_t g_tick = 0;

bool validTemp(double t) {
    // Written so that NaN, which compares false with everything, fails.
    return t > -50.0 && t < 150.0;
}
