// The one formatting function of the program.
#pragma once

#include <string>

// printf-style formatting into a new wide string of at most 1023 characters.
// "%s" takes a wide string on every platform. A longer text is cut, never
// overrun, and always terminated.
std::wstring fmt(const wchar_t* format, ...);
