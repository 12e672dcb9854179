// Session notifications through wtsapi32, loaded from the system directory.
#include "platform/session.h"

#include <windows.h>
#include <wtsapi32.h>

#include "platform/win32/system_library.h"

namespace plat {
namespace {

using RegisterFn = BOOL(WINAPI*)(HWND, DWORD);
using UnregisterFn = BOOL(WINAPI*)(HWND);

// Not imported: wtsapi32.dll is not a known library, so an import would be
// looked for in the program's folder first.
constexpr wchar_t kLibrary[] = L"wtsapi32.dll";

}  // namespace

SessionNotices startSessionNotices(WindowHandle window) {
    const auto start =
        reinterpret_cast<RegisterFn>(win32::systemLibraryEntry(kLibrary, "WTSRegisterSessionNotification"));
    if (start == nullptr || !start(reinterpret_cast<HWND>(window), NOTIFY_FOR_THIS_SESSION)) return {};
    return SessionNotices(window);
}

void stopSessionNotices(WindowHandle window) {
    const auto stop =
        reinterpret_cast<UnregisterFn>(win32::systemLibraryEntry(kLibrary, "WTSUnRegisterSessionNotification"));
    if (stop != nullptr) stop(reinterpret_cast<HWND>(window));
}

}  // namespace plat
