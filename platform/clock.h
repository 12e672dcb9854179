// Time (kernel32): the millisecond clock and the local date and time.
#pragma once

#include <cstdint>

namespace plat {

// GetTickCount64: milliseconds since the system started, monotonic.
std::uint64_t tickCount64();

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// GetLocalTime.
LocalTime localTime();

}  // namespace plat
