// The program's report window as another process sees it: found by class,
// title and owning process, its text read with bounded cross-process sends.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app_process.h"

namespace e2e {

inline constexpr wchar_t kReportClass[] = L"ODVReport";
inline constexpr wchar_t kTempTitle[] = L"温度の詳細";
inline constexpr wchar_t kSpecTitle[] = L"スペック詳細";
inline constexpr WPARAM kTempReportCommand = 101;
inline constexpr WPARAM kSpecReportCommand = 102;
inline constexpr UINT kMessageTimeoutMs = 5000;

// The report window with this title belonging to the program's process.
HWND reportWindowOf(const AppProcess& app, const wchar_t* title);

// WM_GETTEXT crosses processes; a bounded wait so a hung program fails the
// test instead of the driver.
std::optional<std::wstring> textOf(HWND window);

std::wstring windowTitle(HWND window);

// The report window's text box.
HWND textBoxOf(HWND report);

bool startsWith(const std::wstring& text, const std::wstring& prefix);

}  // namespace e2e
