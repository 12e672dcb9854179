// Drives the real ondravel.exe for a long run: the stand-in GPU library
// (installed into the system directory for the run) changes its temperature
// every second, the report window is opened (the temperature report, then
// the hardware report in the same window) and closed again every 30
// seconds (every 10 in the first minute, see kWarmUpSeconds), and every 10
// seconds a line with the program's
// handle count is printed, for scripts/soak-wine.sh to add what Linux sees of
// the same process and to judge the series.
//
//   ondravel_soak_driver.exe --ondravel=PATH --nvml=PATH [--seconds=N]
//
// Output lines (plain ASCII, flushed at once):
//   sample <second> handles=<n> gdi=<n|n/a> user=<n|n/a>
//   report <second> <opened|did not open>
//   exit <code> | fail <why>
// Exit code 0 when the run went through and the program ended with code 0.
//
// The handle count comes from the system's handle table
// (NtQuerySystemInformation), which Wine's server fills for every process;
// GetProcessHandleCount and GetGuiResources answer 0 there for another
// process, so the GDI and USER object counts print as n/a under Wine.
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/app_process.h"
#include "tests/e2e/e2e_config.h"
#include "tests/e2e/output_line.h"
#include "tests/e2e/test_registry.h"
#include "tests/e2e/wait_until.h"

namespace {

constexpr int kDefaultSeconds = 300;
constexpr int kSampleEverySeconds = 10;
constexpr int kReportEverySeconds = 30;
constexpr int kReportOpenAt = 15;   // second within each period
constexpr int kReportCloseAt = 20;  // closed before the next sample
// Wine's graphics stack, which the hardware report's adapter list
// loads, keeps growing for its first few uses (about 2 MB over four) and not
// after: in the first minute, before the sample every later one is held
// against, the reports are shown every 10 seconds instead of every 30.
constexpr int kWarmUpSeconds = 60;
constexpr int kWarmUpReportEverySeconds = 10;
constexpr int kWarmUpReportOpenAt = 3;
constexpr int kWarmUpReportCloseAt = 7;
constexpr DWORD kWindowTimeoutMs = 10000;

using e2e::line;

int fail(const char* why) {
    line("fail %s", why);
    return 2;
}

std::optional<int> secondsFromCommandLine() {
    const std::optional<std::wstring> seconds = e2e::commandLineValue(L"seconds");
    return seconds ? _wtoi(seconds->c_str()) : kDefaultSeconds;
}

// SYSTEM_HANDLE_INFORMATION, which the SDK headers leave out: a count, then
// one entry for every open handle of every process.
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandleTable {
    ULONG count;
    SystemHandleEntry entries[1];
};
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr std::size_t kLargestTable = 64u << 20;

// The open handles of one process, counted in the system's handle table.
// (The process list's HandleCount is the size of the process's handle table
// under Wine, which grows in steps of 64.)
std::optional<ULONG> handleCount(DWORD processId) {
    std::vector<unsigned char> buffer(1 << 16);
    ULONG needed = 0;
    NTSTATUS status = 0;
    while ((status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed)) == kInfoLengthMismatch) {
        if (buffer.size() >= kLargestTable) return std::nullopt;
        buffer.resize(needed > buffer.size() ? needed + 4096 : buffer.size() * 2);
    }
    if (status < 0) return std::nullopt;
    const std::size_t valid = needed != 0 && needed < buffer.size() ? needed : buffer.size();
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    const std::size_t first = offsetof(SystemHandleTable, entries);
    if (count > (valid - first) / sizeof(SystemHandleEntry)) return std::nullopt;
    ULONG owned = 0;
    for (ULONG i = 0; i < count; ++i) {
        SystemHandleEntry entry;
        std::memcpy(&entry, buffer.data() + first + i * sizeof entry, sizeof entry);
        if (entry.ownerPid == processId) ++owned;
    }
    return owned;
}

// Sends a menu command and waits until the program has handled it.
bool runCommand(HWND widget, UINT_PTR command) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(widget, WM_COMMAND, command, 0, SMTO_NORMAL, kWindowTimeoutMs, &result) != 0;
}

}  // namespace

int main() {
    const std::optional<int> seconds = secondsFromCommandLine();
    if (!seconds || *seconds < kSampleEverySeconds) return fail("usage: --ondravel=PATH --nvml=PATH [--seconds>=10]");

    e2e::deleteUserKey(e2e::kTestKey);
    unsigned int gpuCelsius = 50;
    e2e::writeUserDword(e2e::kTestKey, e2e::kGpuTempValue, gpuCelsius);
    const e2e::PlacedFile library(e2e::paths().nvmlDll, e2e::systemNvmlPath());
    if (!library.placed()) return fail("cannot install the stand-in GPU library");

    e2e::AppProcess program;
    if (!program.start().empty()) return fail("cannot start the program");
    const HWND widget = program.waitForWidget();
    if (widget == nullptr) return fail("no widget window");

    const ULONGLONG startMs = GetTickCount64();
    for (int second = 1; second <= *seconds; ++second) {
        const ULONGLONG due = startMs + static_cast<ULONGLONG>(second) * 1000;
        const ULONGLONG now = GetTickCount64();
        if (due > now) Sleep(static_cast<DWORD>(due - now));
        if (!program.running()) return fail("the program ended by itself");

        gpuCelsius = 40 + static_cast<unsigned int>(second % 45);
        e2e::writeUserDword(e2e::kTestKey, e2e::kGpuTempValue, gpuCelsius);

        const bool warmingUp = second < kWarmUpSeconds;
        const int inPeriod = second % (warmingUp ? kWarmUpReportEverySeconds : kReportEverySeconds);
        if (inPeriod == (warmingUp ? kWarmUpReportOpenAt : kReportOpenAt)) {
            // The temperature report, then the same window turned into the
            // hardware report; each command returns once it is handled.
            const bool shown = runCommand(widget, e2e::kTempReportCommand) &&
                               program.window(e2e::kReportClass) != nullptr &&
                               runCommand(widget, e2e::kSpecReportCommand);
            line("report %d %s", second, shown ? "opened" : "did not open");
        }
        if (inPeriod == (warmingUp ? kWarmUpReportCloseAt : kReportCloseAt)) {
            if (const HWND report = program.window(e2e::kReportClass)) {
                PostMessageW(report, WM_CLOSE, 0, 0);
                e2e::waitUntil([&] { return program.window(e2e::kReportClass) == nullptr; }, kWindowTimeoutMs);
            }
        }
        if (second % kSampleEverySeconds == 0) {
            const std::optional<ULONG> handles = handleCount(program.id());
            line("sample %d handles=%s gdi=%s user=%s", second, handles ? std::to_string(*handles).c_str() : "n/a",
                 e2e::guiObjects(program.handle(), GR_GDIOBJECTS).c_str(),
                 e2e::guiObjects(program.handle(), GR_USEROBJECTS).c_str());
        }
    }

    DWORD exitCode = 0;
    if (!program.postExitCommand(widget) || !program.waitForExit(e2e::kExitTimeoutMs, exitCode))
        return fail("the program did not end on the exit command");
    line("exit %lu", static_cast<unsigned long>(exitCode));
    return exitCode == 0 ? 0 : 1;
}
