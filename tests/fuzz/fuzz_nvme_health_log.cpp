// The NVMe health log query's answer buffer.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/storage_temperature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::nvmeHealthLog(size, parseNvmeHealthLogTemperature(data, size)));
    return 0;
}
