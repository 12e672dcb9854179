#include "base/plain_text.h"

#include <cstdint>

bool isLineBreakingOrBidiControl(wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;  // C0 (CR, LF, tab ...), DEL, C1 (NEL ...)
    if (u == 0x2028 || u == 0x2029) return true;            // line and paragraph separators
    if (u >= 0x202A && u <= 0x202E) return true;            // LRE, RLE, PDF, LRO, RLO
    if (u >= 0x2066 && u <= 0x2069) return true;            // LRI, RLI, FSI, PDI
    return u == 0x200E || u == 0x200F || u == 0x061C;       // LRM, RLM, ALM
}

std::wstring blankControls(std::wstring text) {
    for (wchar_t& c : text) {
        if (isLineBreakingOrBidiControl(c)) c = L' ';
    }
    return text;
}
