// The ATA pass-through answer to CHECK POWER MODE.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/ata_power_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::powerMode(data, size, parsePowerMode(data, size)));
    return 0;
}
