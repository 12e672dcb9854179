// Where the widget stands: its place at start-up, and its way back within
// reach when the monitors or the work area change under it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

// The least of the widget that must lie inside one monitor's work area for
// the user to see it and grab it, in pixels. 18 rows hold the panel's top
// margin and the upper half of the first line's text, so what shows is
// recognisably the widget and not a dark edge; 48 columns hold three
// characters of it; together an easy mark for the pointer. Neither is more
// than half the smallest widget (176 x 36): a widget lying across the seam of
// two monitors, side by side or one above the other, shows at least that much
// on one of them, so a widget the user can see whole always counts.
inline constexpr std::int32_t kGrabWidth = 48;
inline constexpr std::int32_t kGrabHeight = 18;

// True when the widget with its top-left corner at `at` can be seen and
// grabbed: its top band, the widget as one line makes it (176 x 36), overlaps
// a single work area by at least kGrabWidth x kGrabHeight. The band is what
// the widget keeps whatever its number of lines, so a place that counts goes
// on counting as lines come and go. Work areas, not whole monitors: the
// taskbar covers its part of a monitor, and clicking it brings it over even a
// topmost widget.
bool widgetReachableAt(plat::Point at, const std::vector<plat::Rect>& workAreas);

// (primary screen width - 200, 40): the place of a first start.
plat::Point fallbackPosition();

// Where the widget starts: the stored place when one is stored (X not the
// sentinel) and the widget there is within reach, or when the monitors cannot
// be read; else the fallback place.
plat::Point widgetStartPosition(std::uint32_t storedX, std::uint32_t storedY);

// Lets the shell's WM_SETTINGCHANGE and WM_DISPLAYCHANGE through the
// widget's message filter: the program runs elevated, and a change made by a
// program of the user's (the shell moving the taskbar, the display settings)
// comes from a lower integrity. Whether the filter holds back messages this
// low is not documented message by message; acting on either only reads the
// monitors again, so it is safe to hear from anyone.
void watchDisplayChanges(plat::WindowHandle widget);

// WM_DISPLAYCHANGE, or a changed work area: a widget no longer within reach
// moves to the fallback place, when that place is. The stored place stays as
// the user last dragged it, so the widget goes back there at the next start
// when its monitor has come back.
void keepWidgetReachable(plat::WindowHandle widget);
