// The program's life on the simulated machine, for tests and benchmarks:
// every module back to its state before start-up, a new machine, and what
// the program may hold between two messages.
#pragma once

#include <string>

#include "app/drive_watch.h"
#include "app/report_window.h"
#include "app/session_watch.h"
#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "platform/sim/sim.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/wmi_access.h"

// The end of the program's life: what its modules hold is released (the
// report window, the shell's font and tray picture, the session and disk
// registrations, the WMI connections, and the GPU library, which the system
// unloads when a process ends), every reading is forgotten and a test's hook
// on the message loop goes; the
// simulated machine stays as it is.
inline void resetProgram() {
    sim::setMessageLoopIdle(nullptr);
    resetReportWindowState();
    resetShellState();
    resetSessionWatch();
    stopHearingDiskChanges();
    releaseWmi();
    sim::unloadAtExit(g_nvml);
    resetNvmlState();
    resetSensorState();
}

// A process that has not started yet, on a fresh machine.
inline void freshProcess() {
    resetProgram();
    sim::reset();
}

// What the program keeps from one message to the next while no report window
// is open: the shared font, the tray picture, the two WMI connections, the
// GPU library and the widget window.
inline sim::LiveObjects heldByProgram() {
    sim::LiveObjects held;
    held.gdi.fonts = g_font ? 1 : 0;
    held.icons = trayPicture() != nullptr ? 1 : 0;
    held.comObjects = (g_wmi ? 1 : 0) + (g_wmiStorage ? 1 : 0);
    held.modules = g_nvml != nullptr ? 1 : 0;
    held.windows = g_widget != nullptr ? 1 : 0;
    return held;
}

// Empty when everything alive beyond `base` (what was live before the
// program started) is held by the program; else what is not.
inline std::string unheldObjects(const sim::LiveObjects& base) {
    const sim::LiveObjects unheld = sim::liveObjects() - base - heldByProgram();
    return unheld == sim::LiveObjects() ? std::string() : "alive and not held: " + unheld.text();
}
