// One started copy of a program, ondravel.exe unless told otherwise, as the
// user would start it, and what another process sees of it: its windows, the
// text they show, the files placed for its run. The one launcher of the
// end-to-end tests, the Wine soak's driver and the whole-process benchmarks.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The program's window classes, titles and menu commands.
inline constexpr wchar_t kWidgetClass[] = L"ODVWidget";
inline constexpr wchar_t kWidgetTitle[] = L"Ondravel";
inline constexpr wchar_t kReportClass[] = L"ODVReport";
inline constexpr wchar_t kTempTitle[] = L"温度の詳細";
inline constexpr wchar_t kSpecTitle[] = L"スペック詳細";
inline constexpr wchar_t kInstanceMutex[] = L"Ondravel_SingleInstance";
inline constexpr WPARAM kTempReportCommand = 101;
inline constexpr WPARAM kSpecReportCommand = 102;
inline constexpr WPARAM kExitCommand = 106;

// Bounds for the waits below; generous, since start-up runs the whole sensor
// discovery before any window exists.
inline constexpr DWORD kStartTimeoutMs = 20000;
inline constexpr DWORD kExitTimeoutMs = 10000;
// For a message sent across processes: a hung program fails the caller's
// check instead of hanging the caller.
inline constexpr UINT kMessageTimeoutMs = 5000;

class AppProcess {
public:
    AppProcess() = default;
    // Ends the copy if it is still running: the exit command first, then
    // TerminateProcess as the last resort.
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Before start(): run this program instead of the configured ondravel.exe
    // (paths().ondravelExe), with its widget of this class.
    void useExecutable(const std::wstring& path, const wchar_t* widgetClass = kWidgetClass) {
        exe_ = path;
        widgetClass_ = widgetClass;
    }

    // CreateProcessW on the program, in its own directory, with `arguments`
    // after its quoted path. Empty on success, else what went wrong.
    std::wstring start(const std::wstring& arguments = {});

    // The top-level windows of this process of the class (and title, unless
    // null), and the first of them or null.
    std::vector<HWND> windows(const wchar_t* className, const wchar_t* title = nullptr) const;
    HWND window(const wchar_t* className, const wchar_t* title = nullptr) const;
    // The widget window, polled every stepMs for at most timeoutMs; null when
    // it did not appear or the process ended first.
    HWND waitForWidget(DWORD timeoutMs = kStartTimeoutMs, DWORD stepMs = 50) const;

    // Waits for the process to end; true with its exit code when it did.
    bool waitForExit(DWORD timeoutMs, DWORD& exitCode) const;
    // Posts the exit command to the widget.
    bool postExitCommand(HWND widget) const;

    bool running() const;
    DWORD id() const { return processId_; }
    // With every access right: for the process's counters and times.
    HANDLE handle() const { return process_; }

private:
    HWND widget() const;
    void forceEnd();

    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    std::wstring exe_;  // empty: the configured one
    const wchar_t* widgetClass_ = kWidgetClass;
};

// All top-level windows of the widget class with the widget's title, in any
// process.
int countWidgetWindows();

// True while some process holds the single-instance mutex open.
bool instanceMutexExists();

// GetGuiResources of the process (GR_GDIOBJECTS or GR_USEROBJECTS) as text. A
// GUI process always holds some objects of both kinds, so a 0 means the
// platform does not count them (Wine answers 0 for every process) and is
// given as "n/a", not as a misleading "0".
std::string guiObjects(HANDLE process, DWORD kind);

// ---- The report window, from outside ----------------------------------------
// The report window with this title belonging to the program's process.
HWND reportWindowOf(const AppProcess& app, const wchar_t* title);
// The report window's text box.
HWND textBoxOf(HWND report);
// WM_GETTEXT across processes, each send bounded by kMessageTimeoutMs.
std::optional<std::wstring> textOf(HWND window);
std::wstring windowTitle(HWND window);
bool startsWith(const std::wstring& text, const std::wstring& prefix);

// ---- Files around a run -------------------------------------------------------
// Deletes the file, waiting a moment for a copy of the program that just
// ended to let go of it. True when it is gone.
bool removeWhenFree(const std::wstring& path);

// A file copied into place for one run (the stand-in GPU library into the
// system directory) and removed again afterwards. A file already there is
// neither replaced nor removed.
class PlacedFile {
public:
    PlacedFile(const std::wstring& source, const std::wstring& target);
    ~PlacedFile();
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    bool placed() const { return placed_; }

private:
    std::wstring target_;
    bool placed_ = false;
};

}  // namespace e2e
