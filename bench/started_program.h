// The program as start-up leaves it on the simulated desktop
// (tests/support/simulated_desktop.h), short of its message loop: every
// source bound and read once, the widget with its tray entry. One timer
// tick's logic and each report then do their full work over it, the platform
// calls costing only what the simulation costs.
#pragma once

#include <string>

#include "app/tray_refresh.h"
#include "app/widget_window.h"
#include "sensors/drive_discovery.h"
#include "sensors/nvml_gpu.h"
#include "sensors/refresh_cycle.h"
#include "sensors/wmi_access.h"
#include "tests/support/fresh_process.h"
#include "tests/support/simulated_desktop.h"
#include "tests/support/simulated_widget.h"

class StartedProgram {
public:
    StartedProgram() {
        freshProcess();
        simulated_desktop::install();
        connectWmi();
        loadNvml();
        discoverDrives();
        refreshSensors(true);
        widgetInstalled_ = simulated_widget::install(1700, 40);
    }
    ~StartedProgram() {
        shutdownNvml();
        simulated_widget::remove();
        freshProcess();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Empty when every source answered as the desktop was built to.
    std::string fault() const {
        if (!widgetInstalled_) return "no widget window or tray entry";
        return simulated_desktop::wrongReading(false);
    }

private:
    bool widgetInstalled_ = false;
};

// One timer tick's logic: the sensor refresh (with the drive pass on every
// fifth tick), the tray icon, tooltip and widget refresh, and the paint that
// the refresh's invalidation brings.
inline void runTick(bool drivePass) {
    refreshSensors(drivePass);
    updateTrayAndWidget();
    paintWidget(g_widget);
}
