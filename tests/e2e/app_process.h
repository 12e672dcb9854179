// One started copy of ondravel.exe, as the user would start it.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

inline constexpr wchar_t kWidgetClass[] = L"ODVWidget";
inline constexpr wchar_t kWidgetTitle[] = L"Ondravel";
inline constexpr wchar_t kInstanceMutex[] = L"Ondravel_SingleInstance";
inline constexpr WPARAM kExitCommand = 106;

// Bounds for the waits below; generous, since start-up runs the whole sensor
// discovery before any window exists.
inline constexpr DWORD kStartTimeoutMs = 20000;
inline constexpr DWORD kExitTimeoutMs = 10000;

class AppProcess {
public:
    AppProcess() = default;
    // Ends the copy if a test left it running: the exit command first, then
    // TerminateProcess as the last resort.
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Before start(): run this copy of the program instead of the configured
    // ondravel.exe.
    void useExecutable(const std::wstring& path) { exe_ = path; }

    // CreateProcessW on the configured ondravel.exe, in its own directory.
    // Empty on success, else what went wrong.
    std::wstring start();

    // The widget window of this very process, polled for at most timeoutMs;
    // null when it did not appear.
    HWND waitForWidget(DWORD timeoutMs = kStartTimeoutMs) const;

    // Waits for the process to end; true with its exit code when it did.
    bool waitForExit(DWORD timeoutMs, DWORD& exitCode) const;

    // Sends the exit command to the widget.
    bool postExitCommand(HWND widget) const;

    bool running() const;
    DWORD id() const { return processId_; }

private:
    void forceEnd();

    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    std::wstring exe_;  // empty: the configured one
};

// All top-level windows of the widget class with the widget's title, in any
// process.
int countWidgetWindows();

// True while some process holds the single-instance mutex open.
bool instanceMutexExists();

}  // namespace e2e
