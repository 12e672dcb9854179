// System information, as configured by tests.
#include <utility>

#include "platform/sim/sim_state.h"
#include "platform/sysinfo.h"

namespace {

// Default total memory, restored by resetSystemInfo and used until a test sets another size or
// clears it with nullopt.
constexpr std::uint64_t kDefaultMemory = 17179869184ull;  // 16 GiB

std::optional<std::wstring> g_computerName = L"TESTPC";
// logicalProcessorCount adds these groups together, so {8} reports 8 and {64, 16} reports 80;
// setLogicalProcessorCount replaces the list with a single group.
std::vector<std::uint32_t> g_processorGroups = {8};  // logical processors per group
// Unset after reset, and processorCoreRecords fails while it is unset or empty, so a test must
// supply records for that call to succeed.
std::optional<std::vector<std::uint8_t>> g_coreRecords;
std::optional<std::uint64_t> g_memory = kDefaultMemory;

}  // namespace

namespace plat {

// An unset name, or one of 256 characters or more, fails before the fault check, so such a call is
// never counted in a fault count and leaves out untouched.
bool computerName(std::wstring& out) {
    // GetComputerNameW with 256 characters: a longer name does not fit.
    if (!g_computerName || g_computerName->size() >= 256) return false;
    if (sim::detail::failsNow("GetComputerNameW")) return false;
    out = *g_computerName;
    return true;
}

std::uint32_t logicalProcessorCount() {
    // A planned fault yields 0 instead of a count; an empty group list also gives 0.
    if (sim::detail::failsNow("GetActiveProcessorCount")) return 0;
    std::uint32_t all = 0;
    for (const std::uint32_t group : g_processorGroups) all += group;
    return all;
}

bool processorCoreRecords(std::vector<std::uint8_t>& out) {
    if (!g_coreRecords || g_coreRecords->empty()) return false;
    if (sim::detail::failsNow("GetLogicalProcessorInformationEx")) return false;
    out = *g_coreRecords;
    return true;
}

// An unset size fails before the fault check; out is written only on success.
bool totalPhysicalMemory(std::uint64_t& out) {
    if (!g_memory || sim::detail::failsNow("GlobalMemoryStatusEx")) return false;
    out = *g_memory;
    return true;
}

}  // namespace plat

namespace sim {

namespace detail {
// Puts back the values the globals start with, so each new machine reports the same defaults.
void resetSystemInfo() {
    g_computerName = L"TESTPC";
    g_processorGroups = {8};
    g_coreRecords.reset();
    g_memory = kDefaultMemory;
    resetAdapters();
}
}  // namespace detail

void setComputerName(std::optional<std::wstring> name) { g_computerName = std::move(name); }
void setLogicalProcessorCount(std::uint32_t count) { g_processorGroups = {count}; }
void setProcessorGroups(std::vector<std::uint32_t> logicalPerGroup) { g_processorGroups = std::move(logicalPerGroup); }
void setProcessorCoreRecords(std::optional<std::vector<std::uint8_t>> records) { g_coreRecords = std::move(records); }
void setTotalPhysicalMemory(std::optional<std::uint64_t> bytes) { g_memory = bytes; }

}  // namespace sim
