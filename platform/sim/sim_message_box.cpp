// Message boxes: recorded as shown and dismissed at once, as by a user who
// reads them and presses OK.
#include "platform/message_box.h"
#include "platform/sim/sim_state.h"

namespace {
std::vector<sim::MessageBoxRecord> g_boxes;
}  // namespace

namespace sim::detail {
void resetMessageBoxes() { g_boxes.clear(); }
}  // namespace sim::detail

namespace plat {
bool messageBox(WindowHandle owner, const std::wstring& text, const std::wstring& title, std::uint32_t style) {
    if (owner != nullptr && sim::detail::findWindow(owner) == nullptr)
        sim::detail::misuse("MessageBoxW: unknown owner");
    if (sim::detail::failsNow("MessageBoxW")) return false;
    g_boxes.push_back({owner, text, title, style});
    return true;
}
}  // namespace plat

namespace sim {
const std::vector<MessageBoxRecord>& messageBoxes() { return g_boxes; }
}  // namespace sim
