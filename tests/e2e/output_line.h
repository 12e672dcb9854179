// One line of a driver's output, flushed at once: a run cut short still shows
// what it measured, and a script that reads the output as it comes sees each
// line when it happens. Plain ASCII ("us" for microseconds): the console may
// not be UTF-8.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace e2e {

inline void line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace e2e
