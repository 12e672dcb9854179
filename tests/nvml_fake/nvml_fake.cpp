// A stand-in for the GPU driver's management library, used by the end-to-end
// tests in place of nvml.dll. It reports one GPU whose temperature the test
// sets in the registry, so the running program can be watched following a
// reading that changes while it runs; the test can also make the GPU fall off
// the bus and come back, as a driver reset does.
//
// The test-facing registry values (GpuTemp, GpuLost, InitCalls,
// ShutdownCalls, TemperatureCalls) are described with the key in tests/e2e/test_registry.h.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "tests/e2e/test_registry.h"

namespace {

constexpr std::uint32_t kDefaultGpuTemp = 50;
constexpr char kGpuName[] = "Ondravel Test GPU";

// Result codes the caller distinguishes: 0 is success, anything else failure;
// the program selects the GPU afresh after the three of a lost GPU.
constexpr int kSuccess = 0;
constexpr int kUninitialized = 1;
constexpr int kInvalidArgument = 2;
constexpr int kInsufficientSize = 7;
constexpr int kDriverNotLoaded = 9;
constexpr int kGpuIsLost = 15;

// nvmlPciInfo_t: the bus id texts and the place, a PCI place no machine the
// tests run on has (bus 0x7E, device 0x1F, function 7), so that the
// program's power question finds no device and the GPU is read.
constexpr std::size_t kPciInfoBytes = 68;
constexpr std::uint32_t kPciBus = 0x7E;
constexpr std::uint32_t kPciDevice = 0x1F;
constexpr char kLegacyBusId[] = "0000:7E:1F.7";
constexpr char kBusId[] = "00000000:7E:1F.7";

// The handle of the n-th successful initialisation is &g_devices[n % 16].
struct FakeDevice {
    int unused = 0;
};
FakeDevice g_devices[16];
unsigned int g_inits = 0;
bool g_initialised = false;
// Handles of the initialisations before this one are refused: the GPU was
// lost since they were taken.
unsigned int g_firstValidInit = 0;

void incrementCounter(const wchar_t* name) {
    const std::uint32_t count = e2e::readUserDword(e2e::kTestKey, name).value_or(0);
    e2e::writeUserDword(e2e::kTestKey, name, count + 1);
}

void* currentDevice() { return &g_devices[g_inits % 16]; }

bool gpuLost() {
    if (e2e::readUserDword(e2e::kTestKey, e2e::kGpuLostValue).value_or(0) == 0) return false;
    g_firstValidInit = g_inits + 1;
    return true;
}

// 0 when `device` is the handle of the current initialisation and the GPU is
// there; otherwise the code the library answers.
int deviceState(void* device) {
    if (gpuLost()) return kGpuIsLost;
    if (!g_initialised) return kUninitialized;
    if (device != currentDevice() || g_inits < g_firstValidInit) return kInvalidArgument;
    return kSuccess;
}

void put32(unsigned char* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

extern "C" {

__declspec(dllexport) int nvmlInit_v2() {
    incrementCounter(e2e::kInitCallsValue);
    if (gpuLost()) return kDriverNotLoaded;
    ++g_inits;
    g_initialised = true;
    return kSuccess;
}

__declspec(dllexport) int nvmlShutdown() {
    incrementCounter(e2e::kShutdownCallsValue);
    g_initialised = false;
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetCount_v2(unsigned int* count) {
    if (count == nullptr) return kInvalidArgument;
    if (!g_initialised) return kUninitialized;
    *count = 1;
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetHandleByIndex_v2(unsigned int index, void** device) {
    if (device == nullptr || index != 0) return kInvalidArgument;
    if (!g_initialised) return kUninitialized;
    if (gpuLost()) return kGpuIsLost;
    *device = currentDevice();
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetTemperature(void* device, int sensor, unsigned int* temp) {
    if (sensor != 0 || temp == nullptr) return kInvalidArgument;
    incrementCounter(e2e::kTemperatureCallsValue);
    if (const int state = deviceState(device)) return state;
    *temp = e2e::readUserDword(e2e::kTestKey, e2e::kGpuTempValue).value_or(kDefaultGpuTemp);
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetName(void* device, char* name, unsigned int length) {
    if (name == nullptr) return kInvalidArgument;
    if (const int state = deviceState(device)) return state;
    if (length < sizeof kGpuName) return kInsufficientSize;
    std::memcpy(name, kGpuName, sizeof kGpuName);
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetPciInfo_v3(void* device, void* pci) {
    if (pci == nullptr) return kInvalidArgument;
    if (const int state = deviceState(device)) return state;
    auto* bytes = static_cast<unsigned char*>(pci);
    std::memset(bytes, 0, kPciInfoBytes);
    std::memcpy(bytes, kLegacyBusId, sizeof kLegacyBusId);
    put32(bytes, 20, kPciBus);
    put32(bytes, 24, kPciDevice);
    put32(bytes, 28, 0x250410DE);  // device and vendor id
    std::memcpy(bytes + 36, kBusId, sizeof kBusId);
    return kSuccess;
}

}  // extern "C"
