/*
 * Starts a copy of the program as a child process and watches it from outside. Its windows are
 * found by enumerating every top-level window and filtering by class, title and owning process.
 * Their text is read with cross-process messages that give up on a hung program, and files are
 * placed for a run and removed afterwards. An AppProcess owns the process handle from start() on.
 * Its destructor asks the widget to exit and waits, and only then terminates the process.
 */
#include "app_process.h"

#include <iterator>

#include "e2e_config.h"
#include "wait_until.h"

namespace e2e {
namespace {

// Top-level windows of a class (and title), of one process or of any (0).
struct WindowSearch {
    // Must not be null: it is compared as a wide string.
    const wchar_t* className = nullptr;
    const wchar_t* title = nullptr;  // null: any
    DWORD processId = 0;
    std::vector<HWND> found;
};

// Always returns TRUE so every top-level window is visited; a window is kept only if it passes the
// class, then the title, then the owner check.
BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    if (std::wstring(className) != search.className) return TRUE;
    if (search.title != nullptr) {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, static_cast<int>(std::size(title)));
        if (std::wstring(title) != search.title) return TRUE;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A processId of 0 matches every process, which is what countWidgetWindows relies on.
    if (search.processId == 0 || owner == search.processId) search.found.push_back(window);
    return TRUE;
}

std::vector<HWND> windowsOf(DWORD processId, const wchar_t* className, const wchar_t* title) {
    WindowSearch search{className, title, processId, {}};
    // EnumWindows calls back synchronously, so the pointer to the local search stays valid
    // throughout.
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring directoryOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    // A path with no separator gives an empty directory, which start() passes as null so the child
    // inherits the driver's working directory.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

AppProcess::~AppProcess() {
    if (process_ == nullptr) return;
    if (running()) {
        const HWND shown = widget();
        DWORD code = 0;
        // Short-circuits in order: with no widget, a failed post or a wait past kExitTimeoutMs,
        // the process is terminated.
        if (shown == nullptr || !postExitCommand(shown) || !waitForExit(kExitTimeoutMs, code)) forceEnd();
    }
    CloseHandle(process_);
}

std::wstring AppProcess::start(const std::wstring& arguments) {
    const std::wstring& exe = exe_.empty() ? paths().ondravelExe : exe_;
    // Checked first so a missing file gives a readable message rather than a bare error code.
    if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) return L"program not found: " + exe;
    // The path is quoted so spaces in it survive. The command line is passed through data()
    // because CreateProcessW needs a writable buffer.
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    const std::wstring workingDir = directoryOf(exe);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info)) {
        return L"CreateProcessW failed with error " + std::to_wstring(GetLastError()) + L" for " + exe;
    }
    // Only the process handle is kept; the thread handle is closed straight away.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    return {};
}

std::vector<HWND> AppProcess::windows(const wchar_t* className, const wchar_t* title) const {
    return windowsOf(processId_, className, title);
}

HWND AppProcess::window(const wchar_t* className, const wchar_t* title) const {
    const auto found = windows(className, title);
    // The first window in EnumWindows order.
    return found.empty() ? nullptr : found.front();
}

HWND AppProcess::widget() const { return window(widgetClass_); }

HWND AppProcess::waitForWidget(DWORD timeoutMs, DWORD stepMs) const {
    HWND found = nullptr;
    // Stop early when the process ended without a window.
    waitUntil([&] { return (found = widget()) != nullptr || !running(); }, timeoutMs, stepMs);
    return found;
}

bool AppProcess::waitForExit(DWORD timeoutMs, DWORD& exitCode) const {
    // On a timeout or a null handle this returns false and exitCode is left as the caller set it.
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process_, &exitCode) != 0;
}

// Posted rather than sent, so the call returns without waiting for the program to handle it.
bool AppProcess::postExitCommand(HWND widget) const { return PostMessageW(widget, WM_COMMAND, kExitCommand, 0) != 0; }

// A zero-length wait only polls: WAIT_TIMEOUT means the process has not ended yet.
bool AppProcess::running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void AppProcess::forceEnd() {
    // Exit code 1, then a bounded wait so the process is gone before its handle is closed.
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, kExitTimeoutMs);
}

int countWidgetWindows() { return static_cast<int>(windowsOf(0, kWidgetClass, kWidgetTitle).size()); }

bool instanceMutexExists() {
    // Opening succeeds only while some process still holds the named mutex, and the handle is
    // closed again at once.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return true;
}

std::string guiObjects(HANDLE process, DWORD kind) {
    const DWORD count = GetGuiResources(process, kind);
    return count == 0 ? std::string("n/a") : std::to_string(count);
}

// ---- The report window, from outside ----------------------------------------

HWND reportWindowOf(const AppProcess& app, const wchar_t* title) { return app.window(kReportClass, title); }

// The first child window of class Edit.
HWND textBoxOf(HWND report) { return FindWindowExW(report, nullptr, L"Edit", nullptr); }

std::optional<std::wstring> textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
        return std::nullopt;
    // One extra slot for the terminator. For example, a length of 5 gives a buffer of 6,
    // WM_GETTEXT copies 5 characters, and the resize keeps those 5.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied))
        return std::nullopt;
    text.resize(copied);
    return text;
}

std::wstring windowTitle(HWND window) { return textOf(window).value_or(L""); }

// rfind starting at position 0 can only match at the start.
bool startsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

// ---- Files around a run -------------------------------------------------------

bool removeWhenFree(const std::wstring& path) {
    // Retries the delete for up to 3000 ms; a file that is already absent counts as removed.
    return waitUntil([&] { return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; }, 3000);
}

PlacedFile::PlacedFile(const std::wstring& source, const std::wstring& target) : target_(target) {
    // With TRUE the copy fails if the target exists, so placed_ stays false and the destructor
    // leaves that file alone.
    placed_ = CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
}

PlacedFile::~PlacedFile() {
    if (placed_) removeWhenFree(target_);
}

}  // namespace e2e
