// A file's or folder's security descriptor as GetNamedSecurityInfoW hands it
// over: any bytes at all, read and judged as each step of the program's path
// (the start-with-Windows check).
#include "descriptor_invariants.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(invariants::securityDescriptor(data, size));
    return 0;
}
