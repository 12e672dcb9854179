// The colours of the presentation, as COLORREF (0x00BBGGRR).
#pragma once

#include "platform/types.h"

constexpr plat::Color kColorNoReadingText = 0xC8C8C8;   // (200, 200, 200) grey
constexpr plat::Color kColorHotText = 0x6E78FF;         // (255, 120, 110) soft red
constexpr plat::Color kColorWarmText = 0x64BEFF;        // (255, 190, 100) orange
constexpr plat::Color kColorCoolText = 0xF5EEEB;        // (235, 238, 245) near-white
constexpr plat::Color kColorIconSlate = 0x261E1C;       // (28, 30, 38) dark slate
constexpr plat::Color kColorIconHot = 0x2A2AB0;         // (176, 42, 42) dark red
constexpr plat::Color kColorIconWarm = 0x146EC4;        // (196, 110, 20) dark orange
constexpr plat::Color kColorIconDigits = 0xFFFFFF;      // white
constexpr plat::Color kColorWidgetBackground = 0x211A18;  // (24, 26, 33)

constexpr double kWarmFrom = 75.0;
constexpr double kHotFrom = 85.0;

// Text colour of a temperature on the widget.
plat::Color tempColor(double t);
// Background of the tray icon for a temperature.
plat::Color iconBackColor(double t);
