// Users as SIDs and names, for the parts of the Win32 layer that compare or
// store them.
#pragma once

#include <windows.h>

#include <string>

namespace plat::win32 {

// The text form of a SID ("S-1-5-21-..."); empty when it cannot be converted.
std::wstring sidText(PSID sid);

// A user given as the Task Scheduler stores one, a SID in text form or an
// account name ("DOMAIN\name" or "name"), as the text of its SID. Empty for
// an empty text and for a user the system does not know.
std::wstring userSid(const std::wstring& user);

// The account of a SID in text form as "DOMAIN\name" ("name" when it has no
// domain); empty when the system does not know it.
std::wstring accountOfSid(const std::wstring& sid);

}  // namespace plat::win32
