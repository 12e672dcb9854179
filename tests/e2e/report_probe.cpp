/*
 * Finds the program's report window from another process by class, title and owning process id,
 * and reads window text with timed sends, first its length and then the text, so a hung window
 * gives nothing instead of blocking.
 */
#include "report_probe.h"

namespace e2e {

HWND reportWindowOf(const AppProcess& app, const wchar_t* title) {
    HWND window = FindWindowW(kReportClass, title);
    DWORD owner = 0;
    if (window) GetWindowThreadProcessId(window, &owner);
    // A window of this class and title that belongs to another process gives null, and so does a
    // failed search, since owner then stays 0.
    return owner == app.id() ? window : nullptr;
}

std::optional<std::wstring> textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
        return std::nullopt;
    // The extra character leaves room for the zero that WM_GETTEXT writes; the copied count leaves
    // that zero out, so the resize drops it.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied))
        return std::nullopt;
    text.resize(copied);
    return text;
}

std::wstring windowTitle(HWND window) { return textOf(window).value_or(L""); }

HWND textBoxOf(HWND report) { return FindWindowExW(report, nullptr, L"Edit", nullptr); }

bool startsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace e2e
