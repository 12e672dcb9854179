/*
 * Paints the widget face: the whole client area is filled with the panel colour, then each line
 * from widgetLines is drawn in its own colour, vertically centred in a band that widgetLineBand
 * places from the constants widgetHeightFor also sizes the window with.
 */
#include "presentation/widget_paint.h"

#include <optional>
#include <vector>

#include "platform/gdi.h"
#include "presentation/colors.h"
#include "presentation/widget_lines.h"

namespace {
constexpr int kLineLeft = 12;
constexpr int kLineRightMargin = 8;
}  // namespace

plat::Rect widgetLineBand(int lineIndex, int clientWidth) {
    const int top = kWidgetMargin + kWidgetLineHeight * lineIndex;
    return plat::Rect{kLineLeft, top, clientWidth - kLineRightMargin, top + kWidgetLineHeight};
}

void paintWidgetFace(plat::DcHandle dc, const plat::Rect& client, plat::FontHandle font) {
    {
        plat::UniqueBrush background = plat::createSolidBrush(kColorWidgetBackground);
        plat::fillRect(dc, client, background.get());
    }
    plat::setTransparentBackground(dc);

    // When a font is given, its selection holds for every line and is undone as the function
    // returns.
    std::optional<plat::SelectedObject> fontSelection;
    if (font) fontSelection.emplace(dc, font);
    const std::vector<Line> lines = widgetLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        plat::setTextColor(dc, lines[i].color);
        plat::drawText(dc, lines[i].text, widgetLineBand(static_cast<int>(i), client.right),
                       win::kDtSingleLine | win::kDtVCenter);
    }
}
