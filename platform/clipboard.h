// The clipboard (user32 and kernel32 global memory).
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace plat {

// Puts `count` wide characters (the text and its terminating zero) on the
// clipboard as CF_UNICODETEXT, `owner` owning the clipboard: OpenClipboard,
// EmptyClipboard, a GMEM_MOVEABLE block handed to SetClipboardData,
// CloseClipboard. False when the clipboard could not be opened or the block
// could not be made; an opened clipboard is always closed again.
bool copyTextToClipboard(WindowHandle owner, const wchar_t* text, std::size_t count);

}  // namespace plat
