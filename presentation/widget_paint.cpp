#include "presentation/widget_paint.h"

#include <optional>
#include <vector>

#include "app/shell_state.h"
#include "platform/gdi.h"
#include "platform/win_constants.h"
#include "platform/window.h"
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

void paintWidget(plat::WindowHandle widget) {
    plat::PaintDc paint(widget);
    const plat::DcHandle dc = paint.get();

    plat::Rect client;
    plat::getClientRect(widget, client);
    {
        plat::UniqueGdiObject background = plat::createSolidBrush(kColorWidgetBackground);
        plat::fillRect(dc, client, background.get());
    }
    plat::setTransparentBackground(dc);

    std::optional<plat::SelectedObject> font;
    if (g_font)
        font.emplace(dc, g_font.get());
    const std::vector<Line> lines = widgetLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        plat::setTextColor(dc, lines[i].color);
        plat::drawText(dc, lines[i].text, widgetLineBand(static_cast<int>(i), client.right),
                       win::kDtSingleLine | win::kDtVCenter);
    }
}
