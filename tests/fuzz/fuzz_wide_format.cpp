// Format texts through the "%s means a wide string" rewrite, and device text
// through "%s".
#include "fuzz_check.h"
#include "parser_invariants.h"
#include "base/format.h"
#include "base/wide_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = wideTextOf(data, size);
    require(invariants::widenedFormat(text, widenStringConversions(text)));
    // "%s" stops at the first NUL; the whole text is cut to 1023 characters.
    const std::wstring expected = (L"[" + std::wstring(text.c_str()) + L"]").substr(0, 1023);
    if (fmt(L"[%s]", text.c_str()) != expected) require("device text not shown as it is");
    return 0;
}
