// The cost of one timer tick's logic and of each report build over the
// simulated machine (bench/started_program.h), in time; the same work in
// instructions is counted by instruction_count.cpp under callgrind.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/started_program.h"
#include "presentation/widget_lines.h"
#include "reports/reports.h"

namespace {

bool ready(benchmark::State& state, const StartedProgram& program) {
    const std::string fault = program.fault();
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    return fault.empty();
}

void runTicks(benchmark::State& state, bool drivePass) {
    StartedProgram program;
    if (!ready(state, program)) return;
    for (auto _ : state) runTick(drivePass);
    state.counters["lines"] = static_cast<double>(widgetLines().size());
}

// Every fifth tick: GPU, zones and the four drives (the storage counters
// asked for the two without a direct reading).
void BM_TickWithDrivePass(benchmark::State& state) { runTicks(state, true); }
// The other four ticks: GPU and zones only.
void BM_TickWithoutDrivePass(benchmark::State& state) { runTicks(state, false); }

template <std::wstring (*Build)()>
void BM_Report(benchmark::State& state) {
    StartedProgram program;
    if (!ready(state, program)) return;
    for (auto _ : state) benchmark::DoNotOptimize(Build());
}

BENCHMARK(BM_TickWithDrivePass);
BENCHMARK(BM_TickWithoutDrivePass);
BENCHMARK(BM_Report<buildTempReport>)->Name("BM_TemperatureReport");
BENCHMARK(BM_Report<buildSpecReport>)->Name("BM_HardwareReport");

}  // namespace
