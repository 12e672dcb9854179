// What the program's known extra work per tick costs on the real runtime:
// the widget lines built a second time (each text formatted through a zeroed
// 1024-character buffer), a brush created and deleted on every paint, and the
// background erase that every invalidation asks for although the widget
// erases nothing. Each is timed against the same step without the extra, in
// tight loops, and the fastest of several batches is kept, so that other work
// on a shared machine counts as little as possible. Prints figures only.
//
//   ondravel_excess_cost.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/wine/floor_paint.h"
#include "base/format.h"
#include "presentation/text.h"
#include "presentation/widget_lines.h"
#include "sensors/readings.h"

namespace {

constexpr int kBatches = 7;
constexpr int kRounds = 400;
constexpr int kWidth = 176;
constexpr int kLines = 2;  // as under Wine: the GPU and one drive
constexpr COLORREF kBackground = RGB(24, 26, 33);

double nowUs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Microseconds per round of `step`, the fastest batch.
template <typename Step>
double perRound(Step step) {
    double best = 1e300;
    for (int batch = 0; batch < kBatches; ++batch) {
        const double start = nowUs();
        for (int i = 0; i < kRounds; ++i) step();
        best = std::min(best, (nowUs() - start) / kRounds);
    }
    return best;
}

// What `with` costs more than `without` per round: batches of the two taken
// in turn, so that both meet the same load, and the fastest of each kept.
template <typename Without, typename With>
double extra(Without without, With with) {
    double bestWithout = 1e300;
    double bestWith = 1e300;
    for (int batch = 0; batch < 3 * kBatches; ++batch) {
        double start = nowUs();
        for (int i = 0; i < kRounds; ++i) without();
        bestWithout = std::min(bestWithout, (nowUs() - start) / kRounds);
        start = nowUs();
        for (int i = 0; i < kRounds; ++i) with();
        bestWith = std::min(bestWith, (nowUs() - start) / kRounds);
    }
    return bestWith - bestWithout;
}

HBRUSH g_brush = nullptr;
HFONT g_font = nullptr;

// The widget's paint with a kept brush, as the floor does it.
LRESULT CALLBACK paintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    static const wchar_t* const kTexts[kLines] = {L"GPU   50\u2103", L"Bus0  --\u2103"};
    paintPlainWidget(window, g_brush, g_font, RGB(235, 238, 245), kTexts, kLines);
    return 0;
}

void print(const char* what, double us) { std::printf("  %-58s %8.1f us\n", what, us); }

}  // namespace

int main() {
    // The readings as the program has them under Wine: a GPU and one drive.
    static int gpu = 0;
    g_gpu = &gpu;
    g_gpuTemp = 50.0;
    DriveInfo drive;
    drive.bus = L"Bus0";
    g_drives = {drive};
    const std::vector<Line> lines = widgetLines();
    if (static_cast<int>(lines.size()) != kLines) {
        std::printf("  not measured: %zu widget lines instead of %d\n", lines.size(), kLines);
        return 0;
    }

    // ---- the lines: one build of the two; one format call; its zeroing ----
    const double build = perRound([] {
        volatile std::size_t n = widgetLines().size();
        (void)n;
    });
    const double format = perRound([] {
        volatile std::size_t n = fmt(L"%d", 50).size();
        (void)n;
    });
    // Called through a pointer the compiler cannot see through, so that the
    // zeroing is not optimised away.
    static void* (*volatile zero)(void*, int, std::size_t) = std::memset;
    const double zeroing = perRound([] {
        wchar_t buffer[1024];
        zero(buffer, 0, sizeof buffer);
        volatile wchar_t sink = buffer[512];
        (void)sink;
    });
    // Per build: each line's number (tempStr) and the line itself.
    const int formatsPerTick = 2 * 2 * kLines;

    // ---- the paint: a widget-sized window of the widget's kind ----
    g_brush = CreateSolidBrush(kBackground);
    g_font = CreateFontW(15, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Yu Gothic UI");
    WNDCLASSW wc{};
    wc.lpfnWndProc = paintProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ODVExcessCost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 40, 300, kWidth, 22 * kLines + 14,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) {
        std::printf("  not measured: no window\n");
        return 0;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);

    HDC dc = GetDC(window);
    const RECT client{0, 0, kWidth, 22 * kLines + 14};
    const double brushExtra = extra([&] { FillRect(dc, &client, g_brush); },
                                    [&] {
                                        HBRUSH brush = CreateSolidBrush(kBackground);
                                        FillRect(dc, &client, brush);
                                        DeleteObject(brush);
                                    });
    ReleaseDC(window, dc);

    const auto repaint = [window](BOOL erase) {
        InvalidateRect(window, nullptr, erase);
        UpdateWindow(window);
    };
    const double repaintAlone = perRound([&] { repaint(FALSE); });
    const double eraseExtra = extra([&] { repaint(FALSE); }, [&] { repaint(TRUE); });
    DestroyWindow(window);

    std::printf("  known extra work per tick, under this runtime (fastest batches of %d rounds):\n", kRounds);
    print("widget lines built a second time (one widgetLines call)", build);
    std::printf("  %-58s %8.1f us (%d calls at %.2f us, of which %.2f zeroing)\n",
                "  format calls with their 1024-character zeroing", formatsPerTick * format, formatsPerTick, format,
                zeroing);
    print("brush created and deleted on the paint", brushExtra);
    print("background erase asked for by the invalidation", eraseExtra);
    print("  (for scale: one repaint of the widget without either)", repaintAlone);
    return 0;
}
