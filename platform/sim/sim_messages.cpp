// The posted-message queue and the message loop. Timers are only recorded:
// tests deliver WM_TIMER themselves, usually from the idle hook.
#include <deque>
#include <functional>

#include "platform/sim/sim_state.h"
#include "platform/window.h"

namespace {

struct PostedMessage {
    plat::WindowHandle window = nullptr;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

std::deque<PostedMessage> g_queue;
bool g_quitPosted = false;
bool g_quitPending = false;  // posted and not yet taken by a message loop
int g_quitCode = 0;
std::function<void()> g_idleHook;

// Messages to windows destroyed meanwhile are dropped, as on Windows.
void dispatchFront() {
    const PostedMessage m = g_queue.front();
    g_queue.pop_front();
    plat::sendMessage(m.window, m.message, m.wParam, m.lParam);
}

}  // namespace

namespace sim::detail {

void postMessage(plat::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    g_queue.push_back({window, message, wParam, lParam});
}

void resetMessages() {
    g_queue.clear();
    g_quitPosted = false;
    g_quitPending = false;
    g_quitCode = 0;
    g_idleHook = nullptr;
}

}  // namespace sim::detail

namespace plat {

void postQuitMessage(int exitCode) {
    g_quitPosted = true;
    g_quitPending = true;
    g_quitCode = exitCode;
}

// GetMessage hands out the quit message only once no posted message is left.
int runMessageLoop() {
    for (;;) {
        if (sim::detail::failsNow("GetMessageW")) return -1;
        if (!g_queue.empty()) {
            dispatchFront();
            continue;
        }
        if (g_quitPending) {
            g_quitPending = false;
            return g_quitCode;
        }
        if (!g_idleHook) return -1;
        const std::function<void()> hook = g_idleHook;  // the hook may replace itself
        hook();
        if (g_queue.empty() && !g_quitPending) return -1;
    }
}

}  // namespace plat

namespace sim {

void pumpMessages() {
    while (!g_queue.empty()) dispatchFront();
}

void setMessageLoopIdle(std::function<void()> hook) { g_idleHook = std::move(hook); }
bool quitPosted() { return g_quitPosted; }
int quitCode() { return g_quitCode; }

}  // namespace sim
