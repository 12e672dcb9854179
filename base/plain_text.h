// Text that devices and firmware hand us, made safe to show as one field of a
// line: nothing in it may end the line, start another, or turn the order of
// the characters around it.
#pragma once

#include <string>

// Control characters (C0, DEL, C1), the line and paragraph separators and the
// bidirectional formatting characters (embeddings, overrides, isolates and
// marks), each of which could break a line, forge a new one or make the
// following text read in another order.
bool isLineBreakingOrBidiControl(wchar_t c);

// `text` with every such character replaced by one space; everything else,
// length included, as it was.
std::wstring blankControls(std::wstring text);
