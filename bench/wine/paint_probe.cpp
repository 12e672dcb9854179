// Starts a tray monitor, waits for its widget's first paint to reach the
// screen and keeps it running until told to end it; for the side-by-side
// measurement of the program and the floor (scripts/wine-side-by-side.sh),
// which reads everything else from the Linux side.
//
//   ondravel_paint_probe.exe --exe=PATH --class=NAME [--exit-command=ID] [--args=TEXT]
//
// TEXT is appended to the program's command line.
// Prints, one per line as they happen:
//   first_paint_ms T   from just before CreateProcess to the moment the
//                      widget's background colour shows at its top margin
//   widget_lines N     from the widget's height (22 per line and 14)
// then reads standard input until it ends, ends the program (WM_COMMAND ID,
// or WM_CLOSE without --exit-command) and prints "exit_code C".
// Exit code 0 when all of this happened, 2 otherwise.
#include <windows.h>

#include <optional>
#include <string>

#include "tests/e2e/app_process.h"
#include "tests/e2e/e2e_config.h"
#include "tests/e2e/output_line.h"
#include "tests/e2e/wait_until.h"

namespace {

using e2e::line;
using e2e::nowMs;

constexpr COLORREF kWidgetBackground = RGB(24, 26, 33);
constexpr DWORD kStartTimeoutMs = 30000;

struct Options {
    std::wstring exe;
    std::wstring windowClass;
    std::wstring args;
    UINT exitCommand = 0;
};

std::optional<Options> parse() {
    Options options;
    const auto exe = e2e::commandLineValue(L"exe");
    const auto windowClass = e2e::commandLineValue(L"class");
    if (!exe || !windowClass) return std::nullopt;
    options.exe = e2e::toWindowsPath(*exe);
    options.windowClass = *windowClass;
    options.args = e2e::commandLineValue(L"args").value_or(L"");
    if (const auto command = e2e::commandLineValue(L"exit-command")) options.exitCommand = _wtoi(command->c_str());
    return options;
}

// The middle of the top margin: background in every paint, and inside the
// rounded region.
bool painted(HWND widget) {
    RECT rect;
    if (!IsWindowVisible(widget) || !GetWindowRect(widget, &rect)) return false;
    HDC screen = GetDC(nullptr);
    const COLORREF seen = GetPixel(screen, (rect.left + rect.right) / 2, rect.top + 2);
    ReleaseDC(nullptr, screen);
    return seen == kWidgetBackground;
}

}  // namespace

int main() {
    const std::optional<Options> options = parse();
    if (!options) {
        line("usage: ondravel_paint_probe.exe --exe=PATH --class=NAME [--exit-command=ID] [--args=TEXT]");
        return 2;
    }
    e2e::AppProcess program;
    program.useExecutable(options->exe, options->windowClass.c_str());
    const double startedAt = nowMs();
    if (const std::wstring error = program.start(options->args); !error.empty()) {
        line("error %s", std::string(error.begin(), error.end()).c_str());
        return 2;
    }

    HWND widget = nullptr;
    const bool shown = e2e::waitUntil(
        [&] {
            if (widget == nullptr) widget = program.window(options->windowClass.c_str());
            return (widget != nullptr && painted(widget)) || !program.running();
        },
        kStartTimeoutMs, 1);
    if (!shown || widget == nullptr || !program.running()) {
        line("error no painted widget within %lu ms", kStartTimeoutMs);
        return 2;
    }
    line("first_paint_ms %.1f", nowMs() - startedAt);
    RECT rect;
    GetWindowRect(widget, &rect);
    line("widget_lines %.0f", (rect.bottom - rect.top - 14) / 22.0);

    // Until the caller closes our input.
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {}
    if (options->exitCommand != 0) {
        PostMessageW(widget, WM_COMMAND, options->exitCommand, 0);
    } else {
        PostMessageW(widget, WM_CLOSE, 0, 0);
    }
    DWORD exitCode = 1;
    if (!program.waitForExit(e2e::kExitTimeoutMs, exitCode)) {
        line("error the program did not end within %lu ms", e2e::kExitTimeoutMs);
        return 2;
    }
    line("exit_code %lu", exitCode);
    return 0;
}
