// The notification area through shell32.
#include "platform/tray.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>

namespace plat {

// Copies every field of the entry into a NOTIFYICONDATAW and passes it with message to
// Shell_NotifyIconW; true when the shell accepted it.
bool shellNotifyIcon(std::uint32_t message, const TrayEntry& entry) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = reinterpret_cast<HWND>(entry.window);
    data.uID = entry.id;
    data.uFlags = entry.flags;
    data.uCallbackMessage = entry.callbackMessage;
    data.hIcon = reinterpret_cast<HICON>(entry.icon);
    static_assert(sizeof(data.szTip) == sizeof(entry.tip), "the tip fields must match");
    std::copy(std::begin(entry.tip), std::end(entry.tip), std::begin(data.szTip));
    // A tip that fills the whole array loses its last character to the terminator.
    data.szTip[std::size(data.szTip) - 1] = L'\0';  // the shell reads up to a NUL
    data.uVersion = entry.version;
    return Shell_NotifyIconW(message, &data) != FALSE;
}

}  // namespace plat
