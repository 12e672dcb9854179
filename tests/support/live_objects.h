// The objects alive on the simulated machine, and the ones the program holds
// between two messages: the shared font, the tray picture, the two WMI
// connections and the widget window. Anything else alive while the program
// waits for the user is a leak.
#pragma once

#include <ostream>
#include <string>

#include "app/report_window.h"
#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "app/widget_window.h"
#include "platform/sim/sim.h"
#include "sensors/wmi_access.h"

namespace live_objects {

struct Counts {
    int gdi = 0;  // brushes, fonts, bitmaps, regions and DCs
    int icons = 0;
    int menus = 0;
    int devices = 0;  // open device handles
    int wmi = 0;      // locators, services, enumerators and objects
    int windows = 0;  // the widget, the report window and its controls
    friend bool operator==(const Counts&, const Counts&) = default;

    Counts operator-(const Counts& o) const {
        return {gdi - o.gdi, icons - o.icons, menus - o.menus, devices - o.devices, wmi - o.wmi, windows - o.windows};
    }
    friend void PrintTo(const Counts& counts, std::ostream* out) { *out << counts.text(); }
    std::string text() const {
        return "GDI " + std::to_string(gdi) + ", icons " + std::to_string(icons) + ", menus " + std::to_string(menus) +
               ", devices " + std::to_string(devices) + ", WMI " + std::to_string(wmi) + ", windows " +
               std::to_string(windows);
    }
};

inline int liveWindows() {
    int count = 0;
    for (const wchar_t* className : {kWidgetClass, kReportClass, L"EDIT", L"BUTTON"})
        count += static_cast<int>(sim::windowsOfClass(className).size());
    return count;
}

inline Counts onMachine() {
    return {sim::liveGdiObjects().total(), sim::liveIcons(),      sim::liveMenus(),
            sim::openDeviceHandles(),      sim::liveWmiObjects(), liveWindows()};
}

// What the program keeps from one message to the next while no report
// window is open.
inline Counts heldByProgram() {
    Counts held;
    held.gdi = g_font ? 1 : 0;
    held.icons = trayPicture() != nullptr ? 1 : 0;
    held.wmi = (g_wmi ? 1 : 0) + (g_wmiStorage ? 1 : 0);
    held.windows = g_widget != nullptr ? 1 : 0;
    return held;
}

// Empty when everything alive beyond `base` (the counts before the program
// started) is held by the program; else what is not.
inline std::string leaks(const Counts& base) {
    const Counts unheld = onMachine() - base - heldByProgram();
    return unheld == Counts() ? std::string() : "alive and not held: " + unheld.text();
}

}  // namespace live_objects
