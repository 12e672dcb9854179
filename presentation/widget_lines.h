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

// The widget's height for n lines: 22 per line plus 14.
constexpr int widgetHeightFor(std::size_t lineCount) { return 22 * static_cast<int>(lineCount) + 14; }
constexpr int kWidgetWidth = 176;
