// Carrying the program's "%s means a wide string" convention to C runtimes
// that follow the C standard, where "%s" in a wide format takes a narrow
// string and "%ls" a wide one.
#pragma once

#include <string>
#include <string_view>

// The format with every "%s" conversion that has no length modifier turned
// into "%ls"; flags, field width, precision and an argument position ("%2$s")
// are kept. Every other conversion, "%%" included, is copied unchanged, and so
// is an unfinished conversion at the end of the format.
std::wstring widenStringConversions(std::wstring_view format);
