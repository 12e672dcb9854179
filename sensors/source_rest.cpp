/*
 * A failure starts a source's rest or doubles it up to kLongestRestMs, an answer clears it, and
 * resting measures the unsigned elapsed span.
 */
#include "sensors/source_rest.h"

#include <algorithm>

bool resting(const SourceRest& rest, std::uint64_t nowMs) {
    return rest.lengthMs != 0 && nowMs - rest.sinceMs < rest.lengthMs;
}

void restAfterFailure(SourceRest& rest, std::uint64_t nowMs, std::uint64_t firstMs) {
    rest.lengthMs = rest.lengthMs == 0 ? firstMs : std::min(rest.lengthMs * 2, kLongestRestMs);
    rest.sinceMs = nowMs;
}

void sourceAnswered(SourceRest& rest) { rest = SourceRest{}; }
