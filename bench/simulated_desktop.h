// The simulated machine the benchmarks run one tick's logic over: a GPU,
// three drives answering their I/O controls (NVMe health log, SMART,
// temperature property), two ACPI zones, the registry values, system
// information and adapters of the hardware report, and a widget window with
// its tray entry, so every step of a tick and of each report does its full
// work; the platform calls cost only what the simulation costs.
#pragma once

#include <string>

class SimulatedDesktop {
public:
    SimulatedDesktop();
    ~SimulatedDesktop();
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    // Empty when every source answers as the machine was built to.
    std::string fault() const;

private:
    bool widgetInstalled_ = false;
};

// One timer tick's logic: the sensor refresh (with the drive pass on every
// fifth tick), the tray icon, tooltip and widget refresh, and the paint that
// the refresh's invalidation brings.
void runTick(bool drivePass);
