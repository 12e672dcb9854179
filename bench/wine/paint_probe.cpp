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
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr COLORREF kWidgetBackground = RGB(24, 26, 33);
constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 10000;

struct Options {
    std::wstring exe;
    std::wstring windowClass;
    std::wstring args;
    UINT exitCommand = 0;
};

std::wstring windowsPath(std::wstring path) {
    if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

bool parse(Options& options) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg.rfind(L"--exe=", 0) == 0) options.exe = windowsPath(arg.substr(6));
        if (arg.rfind(L"--class=", 0) == 0) options.windowClass = arg.substr(8);
        if (arg.rfind(L"--args=", 0) == 0) options.args = arg.substr(7);
        if (arg.rfind(L"--exit-command=", 0) == 0) options.exitCommand = static_cast<UINT>(_wtoi(arg.c_str() + 15));
    }
    LocalFree(argv);
    return !options.exe.empty() && !options.windowClass.empty();
}

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void say(const char* format, double value) {
    std::printf(format, value);
    std::fflush(stdout);
}

HWND widgetOf(const wchar_t* windowClass, DWORD processId) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, windowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) return window;
    }
    return nullptr;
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
    Options options;
    if (!parse(options)) {
        std::printf("usage: ondravel_paint_probe.exe --exe=PATH --class=NAME [--exit-command=ID] [--args=TEXT]\n");
        return 2;
    }
    std::wstring commandLine = L"\"" + options.exe + L"\"";
    if (!options.args.empty()) commandLine += L" " + options.args;
    const std::wstring directory = options.exe.substr(0, options.exe.find_last_of(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double startedAt = nowMs();
    if (!CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &process)) {
        std::printf("error CreateProcess failed with %lu\n", GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);

    HWND widget = nullptr;
    bool shown = false;
    while (nowMs() - startedAt < kStartTimeoutMs && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        if (widget == nullptr) widget = widgetOf(options.windowClass.c_str(), process.dwProcessId);
        if (widget != nullptr && painted(widget)) {
            shown = true;
            break;
        }
        Sleep(1);
    }
    if (!shown) {
        std::printf("error no painted widget within %lu ms\n", kStartTimeoutMs);
        TerminateProcess(process.hProcess, 1);
        return 2;
    }
    say("first_paint_ms %.1f\n", nowMs() - startedAt);
    RECT rect;
    GetWindowRect(widget, &rect);
    say("widget_lines %.0f\n", (rect.bottom - rect.top - 14) / 22.0);

    // Until the caller closes our input.
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {}
    if (options.exitCommand != 0) {
        PostMessageW(widget, WM_COMMAND, options.exitCommand, 0);
    } else {
        PostMessageW(widget, WM_CLOSE, 0, 0);
    }
    DWORD exitCode = 1;
    if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        std::printf("error the program did not end within %lu ms\n", kExitTimeoutMs);
        return 2;
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    say("exit_code %.0f\n", exitCode);
    CloseHandle(process.hProcess);
    return 0;
}
