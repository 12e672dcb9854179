// The millisecond clock and local time through kernel32.
#include "platform/clock.h"

#include <windows.h>

namespace plat {

std::uint64_t tickCount64() { return GetTickCount64(); }

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    return t;
}

}  // namespace plat
