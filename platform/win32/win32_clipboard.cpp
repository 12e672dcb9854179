// The clipboard through user32 and kernel32 global memory.
#include "platform/clipboard.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace plat {
namespace {

// A movable global block holding the text, always ending in a zero. Null
// when it cannot be made.
HGLOBAL makeTextBlock(const wchar_t* text, std::size_t count) {
    // CF_UNICODETEXT must end in a zero; add one when the caller's text lacks it.
    const bool terminated = count > 0 && text && text[count - 1] == L'\0';
    const std::size_t copied = text ? count : 0;
    const std::size_t units = copied + (terminated ? 0 : 1);
    if (units > SIZE_MAX / sizeof(wchar_t)) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
    if (!block) return nullptr;
    auto* target = static_cast<wchar_t*>(GlobalLock(block));
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    if (copied) std::memcpy(target, text, copied * sizeof(wchar_t));
    target[units - 1] = L'\0';
    GlobalUnlock(block);
    return block;
}

}  // namespace

bool copyTextToClipboard(WindowHandle owner, const wchar_t* text, std::size_t count) {
    // The block is made before the clipboard is opened, so that a failed
    // allocation does not empty the user's clipboard for nothing.
    HGLOBAL block = makeTextBlock(text, count);
    if (!block) return false;
    if (!OpenClipboard(reinterpret_cast<HWND>(owner))) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool handedOver = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!handedOver) GlobalFree(block);  // the clipboard owns it only on success
    CloseClipboard();
    return handedOver;
}

}  // namespace plat
