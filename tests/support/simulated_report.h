// The report window as the simulated machine shows it, for tests that look
// at it from outside: the one live window of its class and its text box.
#pragma once

#include <string>

#include "app/report_window.h"
#include "platform/sim/sim.h"
#include "platform/window.h"

namespace simulated_report {

// Null while no report window is open.
inline plat::WindowHandle window() {
    const auto windows = sim::windowsOfClass(kReportClass);
    return windows.size() == 1 ? windows.front() : nullptr;
}

// The text box of the open report window, or null.
inline plat::WindowHandle edit() {
    const plat::WindowHandle dialog = window();
    if (dialog == nullptr) return nullptr;
    for (const plat::WindowHandle box : sim::windowsOfClass(L"EDIT"))
        if (sim::window(box)->parent == dialog) return box;
    return nullptr;
}

inline std::wstring text() { return plat::getWindowText(edit()); }

// The report shown is the temperature detail (else the hardware report).
inline bool showsTemperatures() { return text().rfind(L"温度詳細  (", 0) == 0; }

}  // namespace simulated_report
