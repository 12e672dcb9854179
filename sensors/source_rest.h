// A source that hangs or has gone away is left alone for a while, longer each
// time it fails again: a WMI provider whose every Next would block the one
// thread for 4000 ms on every tick, a WMI service that restarts, a GPU
// library that lost its GPU or is not installed yet.
#pragma once

#include <cstdint>

constexpr std::uint64_t kLongestRestMs = 600000;  // the doubling stops here

// When the source last failed and how long it rests from then on; a length of
// 0 means it answered since (or never failed).
struct SourceRest {
    std::uint64_t sinceMs = 0;
    std::uint64_t lengthMs = 0;
};

// The source is left alone while less than the rest's length has passed since
// its start (unsigned difference, as for every span of the millisecond clock).
bool resting(const SourceRest& rest, std::uint64_t nowMs);
// The source failed at `nowMs`: a rest of `firstMs`, or of twice the last one
// while it keeps failing, at most 10 min.
void restAfterFailure(SourceRest& rest, std::uint64_t nowMs, std::uint64_t firstMs);
// The source answered: back to normal.
void sourceAnswered(SourceRest& rest);
