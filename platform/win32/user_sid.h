// Users as SIDs in text form, for the parts of the Win32 layer that compare or
// store them. Nothing here asks for an account name: a look-up can wait for a
// domain controller that is out of reach.
#pragma once

#include <windows.h>

#include <string>

namespace plat::win32 {

// The text form of a SID ("S-1-5-21-..."); empty when it cannot be converted.
std::wstring sidText(PSID sid);

// A user as the Task Scheduler stores one, brought to the canonical text of
// its SID when it is a SID in text form. Empty for an empty text and for an
// account name, which is not looked up.
std::wstring userSid(const std::wstring& user);

}  // namespace plat::win32
