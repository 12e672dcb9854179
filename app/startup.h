// The program from start to end: single-instance guard, sensors, settings,
// the widget and tray entry, the message loop, and shutdown.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "presentation/widget_lines.h"

inline constexpr wchar_t kInstanceMutexName[] = L"Ondravel_SingleInstance";
// Created three lines tall (80); the first refresh fits it to its lines.
inline constexpr int kWidgetStartHeight = widgetHeightFor(3);

// Where the widget starts: the stored position when one is stored and some
// part of the widget there (176 x 80, its start size) lies on a monitor, else
// (primary screen width - 200, 40).
plat::Point widgetStartPosition(std::uint32_t storedX, std::uint32_t storedY);

// The whole run; returns the process exit code (0).
int runOndravel();
