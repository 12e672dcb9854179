// Every module of the program back to its state before start-up, on a new
// simulated machine: for tests and benchmarks.
#pragma once

#include "app/drive_watch.h"
#include "app/report_window.h"
#include "app/session_watch.h"
#include "app/shell_state.h"
#include "platform/sim/sim.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/wmi_access.h"

// Releases what the program's modules hold (the report window, the shell's
// font and tray picture, the session and disk registrations, the WMI
// connections, the GPU library's entry points) and forgets every reading; the
// simulated machine stays as it is.
inline void resetProgram() {
    resetReportWindowState();
    resetShellState();
    resetSessionWatch();
    stopHearingDiskChanges();
    releaseWmi();
    resetNvmlState();
    resetSensorState();
}

// A process that has not started yet, on a fresh machine.
inline void freshProcess() {
    resetProgram();
    sim::reset();
}
