// The device description query's answer: bus type and product id.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/drive_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::deviceDescription(data, size, parseDeviceDescriptor(data, size)));
    return 0;
}
