// The SMART data block as the drive returned it.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/smart_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::smartTemperature(data, size, parseSmartTemperature(data, size)));
    return 0;
}
