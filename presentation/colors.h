// The colours of the presentation.
#pragma once

#include "platform/types.h"

constexpr plat::Color kColorNoReadingText = plat::rgb(200, 200, 200);  // grey
constexpr plat::Color kColorHotText = plat::rgb(255, 120, 110);        // soft red
constexpr plat::Color kColorWarmText = plat::rgb(255, 190, 100);       // orange
constexpr plat::Color kColorCoolText = plat::rgb(235, 238, 245);       // near-white
constexpr plat::Color kColorIconSlate = plat::rgb(28, 30, 38);         // dark slate
constexpr plat::Color kColorIconHot = plat::rgb(176, 42, 42);          // dark red
constexpr plat::Color kColorIconWarm = plat::rgb(196, 110, 20);        // dark orange
constexpr plat::Color kColorIconDigits = plat::rgb(255, 255, 255);     // white
constexpr plat::Color kColorWidgetBackground = plat::rgb(24, 26, 33);

constexpr double kWarmFrom = 75.0;
constexpr double kHotFrom = 85.0;

// Text colour of a temperature on the widget.
plat::Color tempColor(double t);
// Background of the tray icon for a temperature.
plat::Color iconBackColor(double t);
