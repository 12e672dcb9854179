#include "app/tray_entry.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/tray.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_icon.h"
#include "sensors/readings.h"

namespace {

plat::TrayEntry g_nid;        // the tray entry as published to the shell
plat::UniqueIcon g_trayIcon;  // owns the picture g_nid.icon points at
// The shell holds the entry, as far as the last call to it told. While it does
// not (the add failed, a modification found the entry gone) every refresh
// adds it again.
bool g_trayAdded = false;
// The shell took NIM_SETVERSION 4: it reports a right-click on the entry as
// WM_RBUTTONUP followed by WM_CONTEXTMENU. Otherwise it sends only the first.
bool g_trayVersion4 = false;
// The number of "TaskbarCreated", which a shell that has (re)started posts to
// every top-level window; 0 when it could not be registered.
std::uint32_t g_taskbarCreatedMessage = 0;

constexpr wchar_t kTaskbarCreated[] = L"TaskbarCreated";
// The program's name, until the first refresh writes the readings.
constexpr wchar_t kFirstTip[] = L"Ondravel";

void copyTip(const std::wstring& text) {
    // The shell's tip holds 127 characters and the terminating zero.
    std::fill(std::begin(g_nid.tip), std::end(g_nid.tip), L'\0');
    const std::size_t count = std::min(text.size(), std::size(g_nid.tip) - 1);
    std::copy_n(text.data(), count, g_nid.tip);
}

void showPicture(plat::UniqueIcon picture) {
    g_trayIcon = std::move(picture);
    g_nid.icon = g_trayIcon.get();
}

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

// Modified, or added again when the shell has lost it.
void publish() {
    if (!g_trayAdded) {
        addToShell();
        return;
    }
    // Why a modification failed cannot be told; taken as the entry gone, it
    // is added again next time, and if it was there after all the refused add
    // becomes a modification.
    g_trayAdded = plat::shellNotifyIcon(win::kNimModify, g_nid);
}

}  // namespace

void watchForShellRestart(plat::WindowHandle widget) {
    g_taskbarCreatedMessage = plat::registerWindowMessage(kTaskbarCreated);
    if (g_taskbarCreatedMessage != 0) plat::allowMessageFromLowerIntegrity(widget, g_taskbarCreatedMessage);
}

bool isTaskbarCreated(std::uint32_t message) {
    return g_taskbarCreatedMessage != 0 && message == g_taskbarCreatedMessage;
}

void addTrayEntry(plat::WindowHandle widget) {
    g_nid = plat::TrayEntry{};
    g_nid.window = widget;
    g_nid.id = 1;
    // Without NIF_SHOWTIP a version-4 entry shows no tooltip at all.
    g_nid.flags = win::kNifMessage | win::kNifIcon | win::kNifTip | win::kNifShowTip;
    g_nid.callbackMessage = win::kTrayCallbackMessage;
    showPicture(makeTempIcon(kNoReading));
    copyTip(kFirstTip);
    g_trayAdded = false;
    addToShell();
}

void updateTrayEntry(plat::UniqueIcon picture, const std::wstring& tip) {
    plat::UniqueIcon shown = std::move(g_trayIcon);
    showPicture(std::move(picture));
    copyTip(tip);
    publish();
    // Only now that the shell holds the new picture may the old one go.
    shown.reset();
}

void onTaskbarCreated() {
    g_trayAdded = false;
    publish();
}

void removeTrayEntry() {
    plat::shellNotifyIcon(win::kNimDelete, g_nid);
    g_trayAdded = false;
    showPicture(plat::UniqueIcon());
}

std::uint32_t trayRightClickEvent() { return g_trayVersion4 ? win::kWmContextMenu : win::kWmRButtonUp; }

plat::IconHandle trayPicture() { return g_trayIcon.get(); }

void resetTrayEntry() {
    g_nid = plat::TrayEntry{};
    g_trayIcon.reset();
    g_trayAdded = false;
    g_trayVersion4 = false;
    g_taskbarCreatedMessage = 0;
}
