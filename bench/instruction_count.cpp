// One tick's logic, or one report build, repeated over the simulated machine
// (bench/started_program.h) for counting its instructions under callgrind,
// which unlike a time is the same from machine to machine:
//
//   valgrind --tool=callgrind --toggle-collect=ondravel_measured
//       ondravel_instruction_count WHAT COUNT
//
// WHAT is tick-with-drives, tick, temperature-report or hardware-report. Only
// ondravel_measured is counted, so the machine's set-up and one unmeasured
// round before it (first-use costs) stay out; divide by COUNT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/started_program.h"
#include "reports/reports.h"

namespace {

enum class Work { TickWithDrives, Tick, TemperatureReport, HardwareReport };

struct Named {
    const char* name;
    Work work;
};
constexpr Named kWorks[] = {
    {"tick-with-drives", Work::TickWithDrives},
    {"tick", Work::Tick},
    {"temperature-report", Work::TemperatureReport},
    {"hardware-report", Work::HardwareReport},
};

std::size_t once(Work work) {
    switch (work) {
    case Work::TickWithDrives: runTick(true); return 0;
    case Work::Tick: runTick(false); return 0;
    case Work::TemperatureReport: return buildTempReport().size();
    case Work::HardwareReport: return buildSpecReport().size();
    }
    return 0;
}

}  // namespace

// Named without C++ mangling so that callgrind's --toggle-collect finds it.
extern "C" __attribute__((noinline)) std::size_t ondravel_measured(int work, int count) {
    std::size_t characters = 0;
    for (int i = 0; i < count; ++i) characters += once(static_cast<Work>(work));
    return characters;
}

int main(int argc, char** argv) {
    const Named* chosen = nullptr;
    for (const Named& named : kWorks) {
        if (argc == 3 && std::strcmp(argv[1], named.name) == 0) chosen = &named;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (chosen == nullptr || count < 1) {
        std::fprintf(stderr, "usage: %s tick-with-drives|tick|temperature-report|hardware-report COUNT\n", argv[0]);
        return 2;
    }
    StartedProgram program;
    if (const std::string fault = program.fault(); !fault.empty()) {
        std::fprintf(stderr, "the simulated machine is not ready: %s\n", fault.c_str());
        return 1;
    }
    once(chosen->work);
    const std::size_t characters = ondravel_measured(static_cast<int>(chosen->work), count);
    std::printf("%s x %d (%zu characters of report text)\n", chosen->name, count, characters);
    return 0;
}
