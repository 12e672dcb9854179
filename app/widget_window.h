// The widget window: the hub that owns the tray entry and receives the timer,
// the tray callbacks and the menu commands.
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr wchar_t kWidgetClass[] = L"ODVWidget";
inline constexpr wchar_t kWidgetTitle[] = L"Ondravel";
inline constexpr std::uintptr_t kTimerId = 1;
inline constexpr std::uint32_t kTickMs = 1000;

std::intptr_t WidgetProc(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Answers WM_PAINT: the widget's face on the window's client area.
void paintWidget(plat::WindowHandle window);

// One timer tick: readings (drives on every fifth tick), then tray and widget;
// nothing of either while the session is away (locked or disconnected).
void onTimerTick();
