/*
 * Keeps one namespace's rest: when it began, its doubling length, and its reset after an answer.
 */
#include "sensors/wmi_rest.h"

#include <algorithm>

bool wmiResting(const WmiRest& rest, std::uint64_t nowMs) {
    return rest.lengthMs != 0 && nowMs - rest.sinceMs < rest.lengthMs;
}

void wmiTimedOut(WmiRest& rest, std::uint64_t nowMs) {
    // Successive lengths are 60 s, 120 s, 240 s, 480 s, then 600 s each time.
    rest.lengthMs = rest.lengthMs == 0 ? kFirstWmiRestMs : std::min(rest.lengthMs * 2, kLongestWmiRestMs);
    rest.sinceMs = nowMs;
}

void wmiAnswered(WmiRest& rest) { rest = WmiRest{}; }
