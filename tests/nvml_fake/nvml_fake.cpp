// A stand-in for the GPU driver's management library, used by the end-to-end
// tests in place of nvml.dll. It reports one GPU whose temperature the test
// sets in the registry, so the running program can be watched following a
// reading that changes while it runs.
//
// Test-facing registry values, all REG_DWORD under HKCU\Software\OndravelTest:
//   "GpuTemp"        read on every temperature request; absent -> 50 °C
//   "ShutdownCalls"  incremented on every nvmlShutdown call
//   "InitCalls"      incremented on every nvmlInit_v2 call
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr wchar_t kTestKey[] = L"Software\\OndravelTest";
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

class RegKey {
public:
    enum class Mode { Read, ReadWrite };
    explicit RegKey(Mode mode) {
        const LSTATUS status =
            mode == Mode::Read
                ? RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key_)
                : RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        if (status != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool readDword(const wchar_t* name, std::uint32_t& value) const {
        if (key_ == nullptr) return false;
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof data) {
            return false;
        }
        value = data;
        return true;
    }
    void writeDword(const wchar_t* name, std::uint32_t value) const {
        if (key_ == nullptr) return;
        const DWORD data = value;
        RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    }

private:
    HKEY key_ = nullptr;
};

void incrementCounter(const wchar_t* name) {
    const RegKey key(RegKey::Mode::ReadWrite);
    std::uint32_t count = 0;
    key.readDword(name, count);
    key.writeDword(name, count + 1);
}

}  // namespace

extern "C" {

__declspec(dllexport) int nvmlInit_v2() {
    incrementCounter(L"InitCalls");
    return kSuccess;
}

__declspec(dllexport) int nvmlShutdown() {
    incrementCounter(L"ShutdownCalls");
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
    std::uint32_t value = kDefaultGpuTemp;
    RegKey(RegKey::Mode::Read).readDword(L"GpuTemp", value);
    *temp = value;
    return kSuccess;
}

__declspec(dllexport) int nvmlDeviceGetName(void* device, char* name, unsigned int length) {
    if (device != &g_device || name == nullptr) return kInvalidArgument;
    if (length < sizeof kGpuName) return kInsufficientSize;
    std::memcpy(name, kGpuName, sizeof kGpuName);
    return kSuccess;
}

}  // extern "C"
