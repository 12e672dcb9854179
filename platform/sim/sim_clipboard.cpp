// The clipboard: the last text handed over as CF_UNICODETEXT.
#include "platform/clipboard.h"
#include "platform/sim/sim_state.h"

namespace {
bool g_busy = false;
std::optional<std::vector<wchar_t>> g_text;
}  // namespace

namespace plat {

bool copyTextToClipboard(WindowHandle, const wchar_t* text, std::size_t count) {
    using sim::detail::failsNow;
    if (text == nullptr && count != 0) return false;
    // The Win32 layer's calls in its order: the block is made and filled
    // before the clipboard is opened, and once emptied the clipboard stays
    // empty when the hand-over fails. The block is the program's until it is
    // freed or the clipboard takes it.
    if (failsNow("GlobalAlloc")) return false;
    const sim::detail::Counted<sim::detail::Kind::GlobalBlock> block;
    if (failsNow("GlobalLock")) return false;
    if (g_busy || failsNow("OpenClipboard")) return false;
    if (!failsNow("EmptyClipboard")) g_text.reset();
    const bool handedOver = !failsNow("SetClipboardData");
    if (handedOver) g_text = count == 0 ? std::vector<wchar_t>() : std::vector<wchar_t>(text, text + count);
    failsNow("CloseClipboard");  // its failure leaves nothing the program could mend
    return handedOver;
}

}  // namespace plat

namespace sim {

namespace detail {
void resetClipboard() {
    g_busy = false;
    g_text.reset();
}
}  // namespace detail

void setClipboardBusy(bool busy) { g_busy = busy; }
std::optional<std::vector<wchar_t>> clipboardText() { return g_text; }

}  // namespace sim
