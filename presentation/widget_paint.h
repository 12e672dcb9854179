// Painting the widget: the dark panel and one coloured line per heat source.
#pragma once

#include "platform/types.h"

// The band of line i (from 0) in a client area `clientWidth` pixels wide.
plat::Rect widgetLineBand(int lineIndex, int clientWidth);

// Answers WM_PAINT for the widget window.
void paintWidget(plat::WindowHandle widget);
