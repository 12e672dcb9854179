// Fault injection: the count of the calls that can fail, and the one call a
// test plans to fail. Nothing is recorded while no count runs, so a machine
// that runs for long without one does not grow.
#include "platform/sim/sim_state.h"

namespace {

bool g_counting = false;
sim::FaultPlan g_plan;
std::vector<sim::CountedCall> g_calls;
std::optional<sim::CountedCall> g_failed;

}  // namespace

namespace sim::detail {

void resetFaults() {
    g_counting = false;
    g_plan = FaultPlan();
    g_calls.clear();
    g_failed.reset();
}

int injectedFault(const char* call, int ways, std::wstring_view about) {
    if (!g_counting) return 0;
    g_calls.push_back({call, std::wstring(about), ways});
    if (g_calls.size() != g_plan.failCall) return 0;
    g_failed = g_calls.back();
    // A plan asking for a way the call does not have fails it the first way.
    return g_plan.way >= 1 && g_plan.way <= ways ? g_plan.way : 1;
}

}  // namespace sim::detail

namespace sim {

void startCounting(FaultPlan plan) {
    detail::resetFaults();
    g_counting = true;
    g_plan = plan;
}

void stopCounting() { g_counting = false; }

const std::vector<CountedCall>& countedCalls() { return g_calls; }

const CountedCall* failedCall() { return g_failed ? &*g_failed : nullptr; }

bool callFails(const char* name) { return detail::failsNow(name); }

}  // namespace sim
