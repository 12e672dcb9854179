// The GPU name buffer the management library filled.
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    require(invariants::wideFromUtf8(bytes, size, wideFromUtf8(bytes, size)));
    return 0;
}
