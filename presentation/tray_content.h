// What the tray entry shows: the one temperature of its picture and the
// tooltip.
#pragma once

#include <string>
#include <vector>

#include "presentation/widget_lines.h"

// The one temperature the tray icon shows: the GPU's when a GPU exists, else
// the first ACPI zone's, else no reading.
double trayTemperature();
// The lines' texts joined with " / ".
std::wstring trayTooltip(const std::vector<Line>& lines);
