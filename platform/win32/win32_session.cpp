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

// The library is held only for the call: the registration lives in the
// session's window station, not in the library.
SessionNotices startSessionNotices(WindowHandle window) {
    const win32::SystemLibrary library(kLibrary);
    const auto start = reinterpret_cast<RegisterFn>(library.entry("WTSRegisterSessionNotification"));
    if (start == nullptr || !start(reinterpret_cast<HWND>(window), NOTIFY_FOR_THIS_SESSION)) return {};
    return SessionNotices(window);
}

void stopSessionNotices(WindowHandle window) {
    const win32::SystemLibrary library(kLibrary);
    const auto stop = reinterpret_cast<UnregisterFn>(library.entry("WTSUnRegisterSessionNotification"));
    if (stop != nullptr) stop(reinterpret_cast<HWND>(window));
}

}  // namespace plat
