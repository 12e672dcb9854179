// A drive record as discovery would leave it, for tests that set the readings
// by hand: only what the code under test reads.
#pragma once

#include <cstdint>
#include <string>

#include "sensors/readings.h"

namespace test_support {

inline DriveInfo drive(std::int32_t index, const std::wstring& bus, double temp) {
    DriveInfo d;
    d.index = index;
    d.bus = bus;
    d.temp = temp;
    return d;
}

}  // namespace test_support
