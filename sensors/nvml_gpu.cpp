#include "sensors/nvml_gpu.h"

#include <string>

#include "platform/dynlib.h"
#include "base/plain_text.h"
#include "base/utf8.h"
#include "sensors/readings.h"

plat::ModuleHandle g_nvml = nullptr;
#define ONDRAVEL_NVML_DEFINE(pointer, type, name, fallback, parameters) type pointer = nullptr;
ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_DEFINE)
#undef ONDRAVEL_NVML_DEFINE

namespace {

constexpr unsigned int kNameBufferBytes = 96;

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

}  // namespace

void loadNvml() {
    g_nvml = loadNvmlLibrary();
    if (g_nvml == nullptr) return;

#define ONDRAVEL_NVML_BIND(pointer, type, name, fallback, parameters) pointer = bind<type>(name, fallback);
    ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_BIND)
#undef ONDRAVEL_NVML_BIND

    if (pNvmlInit == nullptr || pNvmlDeviceGetCount == nullptr || pNvmlDeviceGetHandleByIndex == nullptr ||
        pNvmlDeviceGetTemperature == nullptr) {
        return;
    }
    if (pNvmlInit() != 0) return;

    unsigned int count = 0;
    if (pNvmlDeviceGetCount(&count) != 0 || count == 0) return;

    // Into a local first: a failing call may still have written something,
    // and g_gpu must stay null unless a GPU is really monitored.
    NvmlDevice device = nullptr;
    if (pNvmlDeviceGetHandleByIndex(0, &device) != 0 || device == nullptr) return;
    g_gpu = device;

    if (pNvmlDeviceGetName != nullptr) {
        char name[kNameBufferBytes] = {};
        if (pNvmlDeviceGetName(g_gpu, name, kNameBufferBytes) == 0) {
            g_gpuName = blankControls(wideFromUtf8(name, sizeof name));
        }
    }
}

void shutdownNvml() {
    if (pNvmlShutdown != nullptr) pNvmlShutdown();
}

void resetNvmlState() {
    g_nvml = nullptr;
#define ONDRAVEL_NVML_RESET(pointer, type, name, fallback, parameters) pointer = nullptr;
    ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_RESET)
#undef ONDRAVEL_NVML_RESET
}
