// A WMI namespace whose provider hangs is left alone for a while: every Next
// on it would otherwise block the one thread for 4000 ms, on every tick.
#pragma once

#include <cstdint>

constexpr std::uint64_t kFirstWmiRestMs = 60000;     // after the first time-out
constexpr std::uint64_t kLongestWmiRestMs = 600000;  // the doubling stops here

// When the namespace last timed out and how long it rests from then on; a
// length of 0 means it answered since (or never timed out).
struct WmiRest {
    std::uint64_t sinceMs = 0;
    std::uint64_t lengthMs = 0;
};

// Queries wait while less than the rest's length has passed since its start
// (unsigned difference, as for every span of the millisecond clock).
bool wmiResting(const WmiRest& rest, std::uint64_t nowMs);
// A query timed out at `nowMs`: a rest of 60 s, or of twice the last one while
// the namespace keeps timing out, at most 10 min.
void wmiTimedOut(WmiRest& rest, std::uint64_t nowMs);
// A query came to its end without a time-out: back to normal.
void wmiAnswered(WmiRest& rest);
