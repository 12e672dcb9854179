#include "sensors/nvml_gpu.h"

#include <array>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/dynlib.h"
#include "base/plain_text.h"
#include "base/utf8.h"
#include "sensors/gpu_power.h"
#include "sensors/readings.h"
#include "sensors/source_rest.h"

plat::ModuleHandle g_nvml = nullptr;
#define ONDRAVEL_NVML_DEFINE(pointer, type, name, fallback, parameters) type pointer = nullptr;
ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_DEFINE)
#undef ONDRAVEL_NVML_DEFINE

namespace {

constexpr unsigned int kNameBufferBytes = 96;
constexpr int kGpuCoreSensor = 0;

// What the program knows of the library beyond its entry points.
struct NvmlState {
    bool initialised = false;  // the last init succeeded and no shutdown came since
    bool shutDown = false;     // the last call of the two was our own shutdown
    bool away = false;         // g_gpu is no longer to be used: the GPU was lost
    bool renewing = false;     // the library or the GPU is looked for again after `rest`
    SourceRest rest;
    std::optional<std::wstring> pnpDevice;  // the GPU's Plug and Play device, when it was found
};
NvmlState s_nvml;

std::wstring joinPath(const std::wstring& dir, const wchar_t* rest) {
    if (!dir.empty() && dir.back() == L'\\') return dir + rest;
    return dir + L'\\' + rest;
}

// The program runs elevated, so the library is only ever loaded by full path
// from folders an ordinary user cannot write to: never by plain name, which
// would let a planted copy in the current directory or on PATH be run.
plat::ModuleHandle loadNvmlLibrary() {
    std::wstring dir;
    if (plat::systemDirectory(dir)) {
        if (plat::ModuleHandle m = plat::loadLibraryByFullPath(joinPath(dir, L"nvml.dll"))) return m;
    }
    if (plat::programFiles64Directory(dir)) {
        return plat::loadLibraryByFullPath(joinPath(dir, L"NVIDIA Corporation\\NVSMI\\nvml.dll"));
    }
    return nullptr;
}

// The export `name`, or `fallback` (if any) when the library lacks it.
template <typename Fn>
Fn bind(const char* name, const char* fallback) {
    void* entry = plat::procAddress(g_nvml, name);
    if (entry == nullptr && fallback != nullptr) entry = plat::procAddress(g_nvml, fallback);
    return reinterpret_cast<Fn>(entry);
}

// Loads and binds the library; false when it is not there.
bool findLibrary() {
    g_nvml = loadNvmlLibrary();
    if (g_nvml == nullptr) return false;
#define ONDRAVEL_NVML_BIND(pointer, type, name, fallback, parameters) pointer = bind<type>(name, fallback);
    ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_BIND)
#undef ONDRAVEL_NVML_BIND
    return true;
}

bool canSelect() {
    return pNvmlInit != nullptr && pNvmlDeviceGetCount != nullptr && pNvmlDeviceGetHandleByIndex != nullptr &&
           pNvmlDeviceGetTemperature != nullptr;
}

void shutDownLibrary() {
    if (pNvmlShutdown != nullptr) pNvmlShutdown();
    s_nvml.initialised = false;
    s_nvml.shutDown = true;
}

// The GPU's Plug and Play device, by the PCI location the library gives.
std::optional<std::wstring> pnpDeviceOf(NvmlDevice device) {
    if (pNvmlDeviceGetPciInfo == nullptr) return std::nullopt;
    std::array<std::uint8_t, kNvmlPciInfoBytes> info{};
    if (pNvmlDeviceGetPciInfo(device, info.data()) != 0) return std::nullopt;
    const std::optional<PciLocation> at = parseNvmlPciInfo(info.data(), info.size());
    return at ? pciDeviceAt(*at) : std::nullopt;
}

// Initialises the library (after shutting it down when it is initialised)
// and selects GPU 0 with its name and its Plug and Play device. On failure
// g_gpu and g_gpuName stay as they were.
bool selectGpu() {
    if (s_nvml.initialised) shutDownLibrary();
    s_nvml.shutDown = false;
    s_nvml.initialised = pNvmlInit() == 0;
    if (!s_nvml.initialised) return false;

    unsigned int count = 0;
    if (pNvmlDeviceGetCount(&count) != 0 || count == 0) return false;

    // Into a local first: a failing call may still have written something,
    // and g_gpu must stay null unless a GPU is really monitored.
    NvmlDevice device = nullptr;
    if (pNvmlDeviceGetHandleByIndex(0, &device) != 0 || device == nullptr) return false;
    g_gpu = device;
    s_nvml.away = false;

    // A name that cannot be read now keeps the one the GPU was selected with
    // before: a driver reset does not change the card, and a failed read
    // would otherwise leave the GPU nameless until the next loss.
    if (pNvmlDeviceGetName != nullptr) {
        char name[kNameBufferBytes] = {};
        if (pNvmlDeviceGetName(g_gpu, name, kNameBufferBytes) == 0) {
            g_gpuName = blankControls(wideFromUtf8(name, sizeof name));
        }
    }
    s_nvml.pnpDevice = pnpDeviceOf(g_gpu);
    return true;
}

// Looks for the library or the GPU again after `firstMs`, then twice as long
// after each failed attempt.
void renewLater(std::uint64_t firstMs) {
    if (!s_nvml.renewing) s_nvml.rest = SourceRest{};
    s_nvml.renewing = true;
    restAfterFailure(s_nvml.rest, plat::tickCount64(), firstMs);
}

void renewWhenDue() {
    if (!s_nvml.renewing || resting(s_nvml.rest, plat::tickCount64())) return;
    if (g_nvml == nullptr && !findLibrary()) {
        renewLater(kGpuMissingRetryMs);
        return;
    }
    // A library without the calls it needs stays so; it is not asked again.
    if (!canSelect()) {
        s_nvml.renewing = false;
        return;
    }
    if (!selectGpu()) {
        renewLater(kGpuMissingRetryMs);
        return;
    }
    s_nvml.renewing = false;
}

bool gpuLost(NvmlReturn result) {
    return result == kNvmlErrorGpuIsLost || result == kNvmlErrorUninitialized || result == kNvmlErrorDriverNotLoaded;
}

}  // namespace

void loadNvml() {
    if (!findLibrary()) {
        renewLater(kGpuMissingRetryMs);
        return;
    }
    if (!canSelect()) return;
    if (!selectGpu()) renewLater(kGpuMissingRetryMs);
}

double gpuTemperature() {
    renewWhenDue();
    if (g_gpu == nullptr || pNvmlDeviceGetTemperature == nullptr || s_nvml.away) return kNoReading;
    // A sleeping GPU is left asleep: no call of the library wakes it.
    if (s_nvml.pnpDevice && devicePower(*s_nvml.pnpDevice) == DevicePower::Off) return kNoReading;
    unsigned int t = 0;
    const NvmlReturn result = pNvmlDeviceGetTemperature(g_gpu, kGpuCoreSensor, &t);
    if (result == 0) return static_cast<double>(t);
    if (gpuLost(result)) {
        shutDownLibrary();
        s_nvml.away = true;
        s_nvml.renewing = false;  // a new loss starts the waits over
        renewLater(kGpuLostRetryMs);
    }
    return kNoReading;
}

void shutdownNvml() {
    if (pNvmlShutdown != nullptr && !s_nvml.shutDown) pNvmlShutdown();
}

void resetNvmlState() {
    g_nvml = nullptr;
#define ONDRAVEL_NVML_RESET(pointer, type, name, fallback, parameters) pointer = nullptr;
    ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_RESET)
#undef ONDRAVEL_NVML_RESET
    s_nvml = NvmlState{};
}
