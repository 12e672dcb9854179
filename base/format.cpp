#include "base/format.h"

#include <cstdarg>
#include <cwchar>

#ifndef _WIN32
#include "base/wide_format.h"
#endif

namespace {

constexpr std::size_t kFormatBufferChars = 1024;

}  // namespace

// A text that does not fit comes back cut to its first 1023 characters: the
// runtimes write what fits (MS: exactly the count, without a terminator; the
// C library: count - 1, also without one), the buffer starts zeroed and its
// last element is forced to 0, so the result always ends inside the buffer.
// If the runtime fails part-way (an encoding error), the result is whatever it
// had written before the failure.
std::wstring fmt(const wchar_t* format, ...) {
    wchar_t buffer[kFormatBufferChars] = {};
    va_list args;
    va_start(args, format);
#ifdef _WIN32
    // Microsoft's wide printf already reads "%s" as a wide string.
    _vsnwprintf(buffer, kFormatBufferChars, format, args);
#else
    const std::wstring portable = widenStringConversions(format);
    vswprintf(buffer, kFormatBufferChars, portable.c_str(), args);
#endif
    va_end(args);
    buffer[kFormatBufferChars - 1] = L'\0';
    return std::wstring(buffer);
}
