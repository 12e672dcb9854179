// The storage temperature property's answer.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/storage_temperature.h"

// Checks that whatever the parser returns for any bytes satisfies the descriptor invariant for an
// input of that size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::temperatureDescriptor(size, parseTemperatureDescriptor(data, size)));
    return 0;
}
