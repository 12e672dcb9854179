// The user the program runs for, as the process token names it (advapi32).
#pragma once

#include <string>

namespace plat {

// The SID of the process token's user in its text form ("S-1-5-21-...");
// empty when the token cannot be read.
std::wstring currentUserSid();

}  // namespace plat
