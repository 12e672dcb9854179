// The users the program runs for and beside (advapi32, user32): the process
// token's user, and the user signed in at the desktop it shows on.
#pragma once

#include <string>

namespace plat {

// The SID of the process token's user in its text form ("S-1-5-21-...");
// empty when the token cannot be read.
std::wstring currentUserSid();

// The SID of the user whose shell runs on this desktop, the one signed in to
// the session: the user of the process token of the shell window (or, without
// one, of the taskbar). It differs from
// currentUserSid() when the program was started with another user's
// credentials (a standard user typing an administrator's password). Empty
// when there is no shell or its token cannot be read.
std::wstring desktopUserSid();

}  // namespace plat
