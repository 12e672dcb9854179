// The program from start to end: single-instance guard, sensors, settings,
// the widget and tray entry, the message loop, and shutdown.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "presentation/widget_lines.h"

inline constexpr wchar_t kInstanceMutexName[] = L"Ondravel_SingleInstance";
// Created three lines tall (80); the first refresh fits it to its lines.
inline constexpr int kWidgetStartHeight = widgetHeightFor(3);

// The whole run; returns the process exit code (0).
int runOndravel();
