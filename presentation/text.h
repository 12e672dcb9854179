// Temperatures as text.
#pragma once

#include <string>

// The rounded whole number (halves away from zero) for a reading, "--"
// otherwise.
std::wstring tempStr(double t);
