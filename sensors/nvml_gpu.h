// The NVIDIA GPU through NVML, loaded at run time.
#pragma once

#include <cstdint>

#include "platform/types.h"

using NvmlReturn = int;  // 0 is success
using NvmlDevice = void*;

// Every entry point the program binds, in binding order:
// X(pointer, pointer type, export, fallback export or nullptr, parameters).
// The one list gives the pointer types, the pointers, their binding in
// loadNvml and their reset in resetNvmlState.
#define ONDRAVEL_NVML_ENTRY_POINTS(X)                                                                      \
    X(pNvmlInit, NvmlInitFn, "nvmlInit_v2", "nvmlInit", ())                                                \
    X(pNvmlShutdown, NvmlShutdownFn, "nvmlShutdown", nullptr, ())                                          \
    X(pNvmlDeviceGetCount, NvmlDeviceGetCountFn, "nvmlDeviceGetCount_v2", nullptr, (unsigned int* count))  \
    X(pNvmlDeviceGetHandleByIndex, NvmlDeviceGetHandleByIndexFn, "nvmlDeviceGetHandleByIndex_v2", nullptr, \
      (unsigned int index, NvmlDevice* device))                                                            \
    X(pNvmlDeviceGetTemperature, NvmlDeviceGetTemperatureFn, "nvmlDeviceGetTemperature", nullptr,          \
      (NvmlDevice device, int sensor, unsigned int* temp))                                                 \
    X(pNvmlDeviceGetName, NvmlDeviceGetNameFn, "nvmlDeviceGetName", nullptr,                               \
      (NvmlDevice device, char* name, unsigned int length))

#define ONDRAVEL_NVML_DECLARE(pointer, type, name, fallback, parameters) \
    using type = NvmlReturn(*) parameters;                               \
    extern type pointer;
ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_DECLARE)
#undef ONDRAVEL_NVML_DECLARE

extern plat::ModuleHandle g_nvml;

// Loads the library, binds its entry points, initialises it and selects GPU 0
// into g_gpu with its name in g_gpuName. Any failure leaves no GPU.
void loadNvml();
// Calls the shutdown entry point when it was bound.
void shutdownNvml();
// Forgets the library and every bound entry point. For tests.
void resetNvmlState();
