// The widget's face: the dark panel and one coloured line per heat source.
#pragma once

#include "platform/types.h"

// The band of line i (from 0) in a client area `clientWidth` pixels wide.
plat::Rect widgetLineBand(int lineIndex, int clientWidth);

// Draws the face over the client area `client` of a window being painted on
// `dc`, the lines in `font` (null: the DC's own font), from freshly built
// lines.
void paintWidgetFace(plat::DcHandle dc, const plat::Rect& client, plat::FontHandle font);
