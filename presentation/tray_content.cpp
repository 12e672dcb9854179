#include "presentation/tray_content.h"

#include "sensors/readings.h"

double trayTemperature() {
    // A GPU that exists wins even while its reading fails: the icon then
    // shows "--" rather than silently switching to the board.
    if (g_gpu != nullptr) return g_gpuTemp;
    if (!g_acpi.empty()) return g_acpi.front().temp;
    return kNoReading;
}

std::wstring trayTooltip(const std::vector<Line>& lines) {
    std::wstring tip;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) tip += L" / ";
        tip += lines[i].text;
    }
    return tip;
}
