#include "app/tray_entry.h"

#include <cwchar>
#include <iterator>

#include "app/shell_state.h"
#include "app/widget_window.h"
#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_icon.h"
#include "sensors/readings.h"

namespace {

constexpr wchar_t kTaskbarCreated[] = L"TaskbarCreated";

// NIM_ADD, then the version. The shell refuses to add an entry it holds
// already (an add that timed out and still went through, a shell announcing
// itself without having dropped its entries), so a refused add is followed by
// a modification: there is never a second entry, and the one there is shows
// the current picture and tip. When both fail there is no shell yet, and the
// next tick tries again.
void addToShell() {
    if (!plat::shellNotifyIcon(win::kNimAdd, g_nid) && !plat::shellNotifyIcon(win::kNimModify, g_nid)) return;
    g_trayAdded = true;
    g_nid.version = win::kNotifyIconVersion4;
    g_trayVersion4 = plat::shellNotifyIcon(win::kNimSetVersion, g_nid);
}

}  // namespace

void watchForShellRestart(plat::WindowHandle widget) {
    g_taskbarCreatedMessage = plat::registerWindowMessage(kTaskbarCreated);
    if (g_taskbarCreatedMessage != 0) plat::allowMessageFromLowerIntegrity(widget, g_taskbarCreatedMessage);
}

bool isTaskbarCreated(std::uint32_t message) {
    return g_taskbarCreatedMessage != 0 && message == g_taskbarCreatedMessage;
}

void addTrayEntry() {
    g_trayIcon = makeTempIcon(kNoReading);
    g_nid = plat::TrayEntry{};
    g_nid.window = g_widget;
    g_nid.id = 1;
    // Without NIF_SHOWTIP a version-4 entry shows no tooltip at all.
    g_nid.flags = win::kNifMessage | win::kNifIcon | win::kNifTip | win::kNifShowTip;
    g_nid.callbackMessage = win::kTrayCallbackMessage;
    g_nid.icon = g_trayIcon.get();
    std::wcsncpy(g_nid.tip, kWidgetTitle, std::size(g_nid.tip) - 1);
    g_trayAdded = false;
    addToShell();
}

void publishTrayEntry() {
    if (!g_trayAdded) {
        addToShell();
        return;
    }
    // Why a modification failed cannot be told; taken as the entry gone, it
    // is added again next time, and if it was there after all the refused add
    // becomes a modification.
    g_trayAdded = plat::shellNotifyIcon(win::kNimModify, g_nid);
}

void onTaskbarCreated() {
    g_trayAdded = false;
    publishTrayEntry();
}
