#include "app_process.h"

#include <vector>

#include "e2e_config.h"
#include "wait_until.h"

namespace e2e {
namespace {

struct WidgetSearch {
    DWORD processId = 0;  // 0: any process
    std::vector<HWND> found;
};

BOOL CALLBACK collectWidget(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WidgetSearch*>(param);
    wchar_t className[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    if (std::wstring(className) != kWidgetClass || std::wstring(title) != kWidgetTitle) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search.processId == 0 || owner == search.processId) search.found.push_back(window);
    return TRUE;
}

std::vector<HWND> widgetWindows(DWORD processId) {
    WidgetSearch search{processId, {}};
    EnumWindows(collectWidget, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring directoryOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

AppProcess::~AppProcess() {
    if (process_ == nullptr) return;
    if (running()) {
        const auto windows = widgetWindows(processId_);
        DWORD code = 0;
        if (windows.empty() || !postExitCommand(windows.front()) || !waitForExit(kExitTimeoutMs, code)) forceEnd();
    }
    CloseHandle(process_);
}

std::wstring AppProcess::start() {
    const std::wstring& exe = exe_.empty() ? paths().ondravelExe : exe_;
    if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) return L"program not found: " + exe;
    std::wstring commandLine = L"\"" + exe + L"\"";
    const std::wstring workingDir = directoryOf(exe);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info)) {
        return L"CreateProcessW failed with error " + std::to_wstring(GetLastError()) + L" for " + exe;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    return {};
}

HWND AppProcess::waitForWidget(DWORD timeoutMs) const {
    HWND widget = nullptr;
    waitUntil(
        [&] {
            const auto windows = widgetWindows(processId_);
            widget = windows.empty() ? nullptr : windows.front();
            // Stop early when the process ended without a window.
            return widget != nullptr || !running();
        },
        timeoutMs);
    return widget;
}

bool AppProcess::waitForExit(DWORD timeoutMs, DWORD& exitCode) const {
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process_, &exitCode) != 0;
}

bool AppProcess::postExitCommand(HWND widget) const { return PostMessageW(widget, WM_COMMAND, kExitCommand, 0) != 0; }

bool AppProcess::running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void AppProcess::forceEnd() {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, kExitTimeoutMs);
}

int countWidgetWindows() { return static_cast<int>(widgetWindows(0).size()); }

bool instanceMutexExists() {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return true;
}

}  // namespace e2e
