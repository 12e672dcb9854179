// The clipboard: the last text handed over as CF_UNICODETEXT.
#include "platform/clipboard.h"
#include "platform/sim/sim_state.h"

namespace {
bool g_busy = false;
std::optional<std::vector<wchar_t>> g_text;
}  // namespace

namespace plat {

bool copyTextToClipboard(WindowHandle, const wchar_t* text, std::size_t count) {
    if (text == nullptr && count != 0) return false;
    // The text goes into a global block before the clipboard is opened; the
    // block is the program's until it is freed or the clipboard takes it.
    const sim::detail::Counted<sim::detail::Kind::GlobalBlock> block;
    if (g_busy || sim::detail::failsNow("OpenClipboard")) return false;
    g_text = count == 0 ? std::vector<wchar_t>() : std::vector<wchar_t>(text, text + count);
    return true;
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
