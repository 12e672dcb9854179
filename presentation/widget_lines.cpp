#include "presentation/widget_lines.h"

#include "presentation/colors.h"
#include "base/format.h"
#include "presentation/text.h"
#include "sensors/readings.h"

namespace {

// The GPU and the drives together fill at most this many lines; the board
// line may come on top.
constexpr std::size_t kMaxLinesBeforeBoard = 3;

std::wstring driveLabel(const std::wstring& bus) {
    if (bus == L"SATA") return L"SSD";
    return bus;  // "NVMe", "USB", "SAS", "Bus17", ... as they are
}

Line temperatureLine(const std::wstring& text, double t) { return Line{text, tempColor(t)}; }

}  // namespace

std::vector<Line> widgetLines() {
    std::vector<Line> lines;
    // The label column is padded inside the formats so the numbers line up.
    if (g_gpu != nullptr) {
        lines.push_back(temperatureLine(fmt(L"GPU   %s\u2103", tempStr(g_gpuTemp).c_str()), g_gpuTemp));
    }
    for (const DriveInfo& drive : g_drives) {
        if (lines.size() >= kMaxLinesBeforeBoard) break;
        lines.push_back(temperatureLine(
            fmt(L"%s  %s\u2103", driveLabel(drive.bus).c_str(), tempStr(drive.temp).c_str()), drive.temp));
    }
    if (!g_acpi.empty()) {
        // The first zone stands for the board, whatever the others read.
        const double board = g_acpi.front().temp;
        lines.push_back(temperatureLine(fmt(L"MB    %s\u2103", tempStr(board).c_str()), board));
    }
    if (lines.empty()) lines.push_back(Line{L"温度取得なし", kColorNoReadingText});
    return lines;
}
