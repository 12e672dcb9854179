// The program's state forgotten, as before start-up: for tests that run the
// whole program more than once in one process.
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

namespace program_state {

inline void forget() {
    sim::setMessageLoopIdle(nullptr);
    resetReportWindowState();
    resetShellState();
    resetSessionWatch();
    stopHearingDiskChanges();
    releaseWmi();
    resetNvmlState();
    resetSensorState();
}

}  // namespace program_state
