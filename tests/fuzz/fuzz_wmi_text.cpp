// Text properties of WMI objects: a disk's DeviceId and ObjectId, a zone's
// InstanceName.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "sensors/acpi_zones.h"
#include "sensors/storage_counters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = wideTextOf(data, size);
    require(invariants::leadingInt32(text, leadingInt32(text)));
    require(invariants::escapedWql(text, escapeWqlString(text)));
    require(invariants::zoneLabel(text, zoneLabel(text)));
    return 0;
}
