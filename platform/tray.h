// The shell's notification area (shell32: Shell_NotifyIconW).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace win {

// Shell_NotifyIconW messages, entry flags and the notification version, the
// platform's values.
constexpr std::uint32_t kNimAdd = 0;
constexpr std::uint32_t kNimModify = 1;
constexpr std::uint32_t kNimDelete = 2;
constexpr std::uint32_t kNimSetVersion = 4;
constexpr std::uint32_t kNifMessage = 0x01;
constexpr std::uint32_t kNifIcon = 0x02;
constexpr std::uint32_t kNifTip = 0x04;
constexpr std::uint32_t kNifShowTip = 0x80;
constexpr std::uint32_t kNotifyIconVersion4 = 4;

}  // namespace win

namespace plat {

// The fields of NOTIFYICONDATAW that the program sets; the Win32
// implementation copies them into a zeroed NOTIFYICONDATAW whose cbSize is
// sizeof(NOTIFYICONDATAW).
struct TrayEntry {
    WindowHandle window = nullptr;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    IconHandle icon = nullptr;
    wchar_t tip[128] = {};
    std::uint32_t version = 0;
};

// Shell_NotifyIconW(message, entry). True on success.
bool shellNotifyIcon(std::uint32_t message, const TrayEntry& entry);

}  // namespace plat
