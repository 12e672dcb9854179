// The widget's lines: one per heat source, at most four.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct Line {
    std::wstring text;
    plat::Color color = 0;
};

// Built afresh from the current readings; never kept.
std::vector<Line> widgetLines();

// The widget's geometry: one 22-pixel band per line with 7 pixels of panel
// above the first and below the last. The refresh sizes the window and the
// paint places the bands from these same numbers.
constexpr int kWidgetWidth = 176;
constexpr int kWidgetLineHeight = 22;
constexpr int kWidgetMargin = 7;
constexpr int widgetHeightFor(std::size_t lineCount) {
    return kWidgetLineHeight * static_cast<int>(lineCount) + 2 * kWidgetMargin;
}
