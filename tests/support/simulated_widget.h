// The widget window and tray entry as start-up leaves them, on the simulated
// machine, for tests and benchmarks of the per-tick refresh: a 176 x 80 popup
// at (x, y) whose procedure only does the default handling, owning the tray
// entry start-up adds, which shows the "--" icon.
#pragma once

#include <cstdint>

#include "app/shell_state.h"
#include "app/tray_entry.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/widget_lines.h"

namespace simulated_widget {

inline std::intptr_t defaultProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    return plat::defWindowProc(window, message, wParam, lParam);
}

// Sets g_widget and adds the tray entry; false when the window could not be
// made or the shell did not take the entry.
inline bool install(std::int32_t x, std::int32_t y) {
    plat::WindowClass widgetClass;
    widgetClass.name = L"ODVWidget";
    widgetClass.proc = defaultProc;
    widgetClass.instance = plat::currentModule();
    plat::registerWindowClass(widgetClass);

    plat::WindowSpec spec;
    spec.exStyle = win::kWsExToolWindow;
    spec.className = L"ODVWidget";
    spec.style = win::kWsPopup;
    spec.x = x;
    spec.y = y;
    spec.width = kWidgetWidth;
    spec.height = widgetHeightFor(3);
    spec.instance = plat::currentModule();
    g_widget = plat::createWindow(spec);
    if (g_widget == nullptr) return false;

    addTrayEntry(g_widget);
    return sim::tray().exists;
}

// Destroys the window and forgets the shell state (the tray entry and its
// picture included).
inline void remove() {
    if (g_widget != nullptr) plat::destroyWindow(g_widget);
    resetShellState();
}

}  // namespace simulated_widget
