// The clipboard through user32 and kernel32 global memory.
#include "platform/clipboard.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/unique_handle.h"

namespace plat {
namespace {

// A global block of ours until the clipboard takes it over.
using OwnedBlock = UniqueHandle<HGLOBAL, GlobalFree>;

// A movable global block holding the text, always ending in a zero. Null
// when it cannot be made.
OwnedBlock makeTextBlock(const wchar_t* text, std::size_t count) {
    // CF_UNICODETEXT must end in a zero; add one when the caller's text lacks it.
    const bool terminated = count > 0 && text && text[count - 1] == L'\0';
    const std::size_t copied = text ? count : 0;
    const std::size_t units = copied + (terminated ? 0 : 1);
    OwnedBlock block;
    if (units > SIZE_MAX / sizeof(wchar_t)) return block;
    block.reset(GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t)));
    auto* target = block ? static_cast<wchar_t*>(GlobalLock(block.get())) : nullptr;
    if (!target) {
        block.reset();
        return block;
    }
    if (copied) std::memcpy(target, text, copied * sizeof(wchar_t));
    target[units - 1] = L'\0';
    GlobalUnlock(block.get());
    return block;
}

}  // namespace

bool copyTextToClipboard(WindowHandle owner, const wchar_t* text, std::size_t count) {
    // The block is made before the clipboard is opened, so that a failed
    // allocation does not empty the user's clipboard for nothing.
    OwnedBlock block = makeTextBlock(text, count);
    if (!block || !OpenClipboard(reinterpret_cast<HWND>(owner))) return false;
    EmptyClipboard();
    const bool handedOver = SetClipboardData(CF_UNICODETEXT, block.get()) != nullptr;
    if (handedOver) block.release();  // the clipboard owns it only on success
    CloseClipboard();
    return handedOver;
}

}  // namespace plat
