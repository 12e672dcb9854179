// The report window: one of the two reports in a read-only text box, with
// refresh, copy and close buttons. At most one exists.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

inline constexpr wchar_t kReportClass[] = L"ODVReport";

// The report the window shows.
enum class ReportMode : int { Temperature = 1, Hardware = 2 };

// Registers the report window's class "ODVReport" (start-up).
void registerReportClass(plat::ModuleHandle module, plat::IconHandle appIcon);
// Shows the report of `mode` under `title`, creating the window or re-using it.
// The class is registered again first when start-up could not register it.
void openDialog(ReportMode mode, const std::wstring& title);
// Rebuilds the open window's text for the last mode opened, after a full
// refresh; does nothing while no window is open.
void fillDialog();

std::intptr_t DialogProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Back to no window, the temperature detail and no class registered: the
// window, if any, is destroyed. For tests.
void resetReportWindowState();
