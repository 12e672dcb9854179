// Message boxes (user32): a short text the user reads and dismisses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

// Styles MessageBoxW takes: one OK button (0), the warning icon.
constexpr std::uint32_t kMbIconWarning = 0x30;

// MessageBoxW: shows the box owned by `owner` and returns once the user has
// dismissed it. Window messages, the timer's included, go on being handled
// meanwhile. False when the box could not be shown.
bool messageBox(WindowHandle owner, const std::wstring& text, const std::wstring& title, std::uint32_t style);

}  // namespace plat
