// The millisecond clock and the local time, both set by tests.
#include "platform/clock.h"
#include "platform/sim/sim_state.h"

namespace {

constexpr plat::LocalTime kDefaultLocalTime{2026, 1, 5, 9, 3, 7};

std::uint64_t g_tick = 0;
int g_tickReads = 0;
plat::LocalTime g_localTime = kDefaultLocalTime;

}  // namespace

namespace plat {

std::uint64_t tickCount64() {
    ++g_tickReads;
    return g_tick;
}

LocalTime localTime() { return g_localTime; }

}  // namespace plat

namespace sim {

namespace detail {
void resetClock() {
    g_tick = 0;
    g_tickReads = 0;
    g_localTime = kDefaultLocalTime;
}
}  // namespace detail

void setTickCount(std::uint64_t ms) { g_tick = ms; }
void advanceTickCount(std::uint64_t ms) { g_tick += ms; }
int tickCountReads() { return g_tickReads; }
void setLocalTime(const plat::LocalTime& time) { g_localTime = time; }

}  // namespace sim
