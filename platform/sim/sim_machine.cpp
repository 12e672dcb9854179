// The machine as a whole: reset and the helpers every part shares.
#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "platform/sim/sim_state.h"

namespace sim::detail {

namespace {
std::uint64_t g_generation = 1;
constexpr std::uintptr_t kFirstHandleValue = 0x10000;
std::uintptr_t g_nextHandleValue = kFirstHandleValue;
}  // namespace

void misuse(const std::string& what) {
    std::fprintf(stderr, "simulated platform: misuse: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::wstring folded(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    return out;
}

std::uint64_t machineGeneration() { return g_generation; }

std::uintptr_t newHandleValue() {
    const std::uintptr_t value = g_nextHandleValue;
    g_nextHandleValue += 4;  // like real handles: multiples of four
    return value;
}

bool wasEverIssued(std::uintptr_t value) {
    return value >= kFirstHandleValue && value < g_nextHandleValue && value % 4 == 0;
}
}  // namespace sim::detail

namespace sim {

// Objects the program still holds survive a reset and stay counted (GDI
// objects, DCs, icons, menus, open devices, COM objects, library
// references), so that a test
// comparing counts before and after sees leaks across it. Handles to the old
// machine's windows, devices and WMI services reach nothing on the new one.
void reset() {
    using namespace detail;
    // Windows go first: their destruction frees regions and forgets paints.
    resetWindows();
    resetMenus();
    resetTray();
    resetShell();
    resetRegistry();
    resetDevices();
    resetPnp();
    resetWmi();
    resetLibraries();
    resetClock();
    resetProcess();
    resetScheduler();
    resetUser();
    resetFiles();
    resetMessageBoxes();
    resetClipboard();
    resetSystemInfo();
    resetFaults();
    resetNotices();
    ++g_generation;
}

}  // namespace sim
