// The NVIDIA GPU through NVML, loaded at run time.
#pragma once

#include <cstdint>

#include "platform/types.h"

using NvmlReturn = int;  // 0 is success
using NvmlDevice = void*;

using NvmlInitFn = NvmlReturn (*)();
using NvmlShutdownFn = NvmlReturn (*)();
using NvmlDeviceGetCountFn = NvmlReturn (*)(unsigned int* count);
using NvmlDeviceGetHandleByIndexFn = NvmlReturn (*)(unsigned int index, NvmlDevice* device);
using NvmlDeviceGetTemperatureFn = NvmlReturn (*)(NvmlDevice device, int sensor, unsigned int* temp);
using NvmlDeviceGetNameFn = NvmlReturn (*)(NvmlDevice device, char* name, unsigned int length);

extern plat::ModuleHandle g_nvml;
extern NvmlInitFn pNvmlInit;
extern NvmlShutdownFn pNvmlShutdown;
extern NvmlDeviceGetCountFn pNvmlDeviceGetCount;
extern NvmlDeviceGetHandleByIndexFn pNvmlDeviceGetHandleByIndex;
extern NvmlDeviceGetTemperatureFn pNvmlDeviceGetTemperature;
extern NvmlDeviceGetNameFn pNvmlDeviceGetName;

// Loads the library, binds its entry points, initialises it and selects GPU 0
// into g_gpu with its name in g_gpuName. Any failure leaves no GPU.
void loadNvml();
// Calls the shutdown entry point when it was bound.
void shutdownNvml();
// Forgets the library and every bound entry point. For tests.
void resetNvmlState();
