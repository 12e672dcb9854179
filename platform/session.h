// Notices of the session's changes: locked and unlocked, disconnected and
// connected again (wtsapi32, which the program does not import: it is loaded
// at run time from the system directory).
#pragma once

#include "platform/types.h"
#include "platform/unique_handle.h"

namespace plat {

// WTSUnRegisterSessionNotification: the window hears no more session changes.
void stopSessionNotices(WindowHandle window);

// Held while the window is registered; the registration ends, as it must,
// before the window is destroyed.
using SessionNotices = UniqueHandle<WindowHandle, &stopSessionNotices>;

// WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION): the window
// receives WM_WTSSESSION_CHANGE for this session's changes. Empty on failure,
// as when the session service has not started yet at logon.
SessionNotices startSessionNotices(WindowHandle window);

}  // namespace plat
