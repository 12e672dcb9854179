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
      (NvmlDevice device, char* name, unsigned int length))                                                \
    X(pNvmlDeviceGetPciInfo, NvmlDeviceGetPciInfoFn, "nvmlDeviceGetPciInfo_v3", "nvmlDeviceGetPciInfo",    \
      (NvmlDevice device, void* pciInfo))

#define ONDRAVEL_NVML_DECLARE(pointer, type, name, fallback, parameters) \
    using type = NvmlReturn(*) parameters;                               \
    extern type pointer;
ONDRAVEL_NVML_ENTRY_POINTS(ONDRAVEL_NVML_DECLARE)
#undef ONDRAVEL_NVML_DECLARE

extern plat::ModuleHandle g_nvml;

// Result codes after which the device handle is of no more use: the GPU fell
// off the bus or was reset (a driver update, a recovery from a hang), or the
// library lost its driver. Only a new initialisation gives a working handle.
constexpr NvmlReturn kNvmlErrorUninitialized = 1;
constexpr NvmlReturn kNvmlErrorDriverNotLoaded = 9;
constexpr NvmlReturn kNvmlErrorGpuIsLost = 15;

// How long the GPU waits before it is looked for again, the first time: after
// the library reported it lost, and when the library was missing or could not
// select a GPU at start-up. Each failed attempt waits twice as long, at most
// 10 min (source_rest.h).
constexpr std::uint64_t kGpuLostRetryMs = 5000;
constexpr std::uint64_t kGpuMissingRetryMs = 10000;

// Loads the library, binds its entry points, initialises it and selects GPU 0
// into g_gpu with its name in g_gpuName, and finds the GPU's Plug and Play
// device by its PCI location. Any failure leaves no GPU; a missing library,
// or one that could not select a GPU, is tried again from gpuTemperature (a
// library that lacks an entry point it needs is not).
void loadNvml();

// The GPU core temperature, or kNoReading. Before anything else, a renewal
// that is due runs: the library looked for again (the same full paths only),
// or shut down and initialised afresh, GPU 0's handle and name taken anew.
// Then, when a GPU is monitored and usable: its power state is asked of the
// Plug and Play manager, and a GPU that sleeps (not D0) is not called at all
// (when the state cannot be had, it is read); then the library is asked. A
// read that fails with one of the codes above shuts the library down, leaves
// g_gpu as it is (the GPU's line stays, without a reading) and renews it 5 s
// later.
double gpuTemperature();

// Calls the shutdown entry point when it was bound, unless the library is
// already shut down from a loss and not initialised since.
void shutdownNvml();
// Forgets the library, every bound entry point and every renewal. For tests.
void resetNvmlState();
