// A stand-in for the GPU driver's management library, used by the end-to-end
// tests in place of nvml.dll. It reports one GPU whose temperature the test
// sets in the registry, so the running program can be watched following a
// reading that changes while it runs.
//
// The test-facing registry values (GpuTemp, InitCalls, ShutdownCalls) are
// described with the key in tests/e2e/test_registry.h.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "tests/e2e/test_registry.h"

namespace {

constexpr std::uint32_t kDefaultGpuTemp = 50;
constexpr char kGpuName[] = "Ondravel Test GPU";

// Result codes the caller distinguishes: 0 is success, anything else failure.
constexpr int kSuccess = 0;
constexpr int kInvalidArgument = 2;
constexpr int kInsufficientSize = 7;

// The one device; its handle is the address of this object.
struct FakeDevice {
    int unused = 0;
};
FakeDevice g_device;

void incrementCounter(const wchar_t* name) {
    const std::uint32_t count = e2e::readUserDword(e2e::kTestKey, name).value_or(0);
    e2e::writeUserDword(e2e::kTestKey, name, count + 1);
}

}  // namespace

extern "C" {

__declspec(dllexport) int nvmlInit_v2() {
    incrementCounter(e2e::kInitCallsValue);
    return kSuccess;
}

__declspec(dllexport) int nvmlShutdown() {
    incrementCounter(e2e::kShutdownCallsValue);
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetCount_v2(unsigned int* count) {
    if (count == nullptr) return kInvalidArgument;
    *count = 1;
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetHandleByIndex_v2(unsigned int index, void** device) {
    if (device == nullptr || index != 0) return kInvalidArgument;
    *device = &g_device;
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetTemperature(void* device, int sensor, unsigned int* temp) {
    if (device != &g_device || sensor != 0 || temp == nullptr) return kInvalidArgument;
    incrementCounter(e2e::kTemperatureCallsValue);
    *temp = e2e::readUserDword(e2e::kTestKey, e2e::kGpuTempValue).value_or(kDefaultGpuTemp);
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetName(void* device, char* name, unsigned int length) {
    if (device != &g_device || name == nullptr) return kInvalidArgument;
    if (length < sizeof kGpuName) return kInsufficientSize;
    std::memcpy(name, kGpuName, sizeof kGpuName);
    return kSuccess;
}

}  // extern "C"
