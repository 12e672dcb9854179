// Whole-process figures of the real ondravel.exe: start-up time, memory,
// handles, GUI objects and CPU per timer tick while it runs, its size on disk
// and how it ends. It prints figures only; nothing here passes or fails the
// program, since these numbers are read by people, not checked.
//
//   ondravel_process_bench.exe --ondravel=PATH [--nvml=PATH] [--ticks=N]
//
// --nvml names the stand-in GPU library; it is copied into the system
// directory for the run so the GPU path of every tick does its work. Unix
// paths (starting with '/') are taken as paths on Wine's Z: drive.
// Exit code 0 when the figures were taken, 2 when the run itself failed.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/app_process.h"
#include "tests/e2e/e2e_config.h"
#include "tests/e2e/output_line.h"
#include "tests/e2e/test_registry.h"
#include "tests/e2e/tray_area.h"
#include "tests/e2e/wait_until.h"

namespace {

using e2e::kExitCommand;
using e2e::kExitTimeoutMs;
using e2e::kStartTimeoutMs;
using e2e::line;
using e2e::nowMs;

constexpr DWORD kTickMs = 1000;  // the program's timer period
constexpr int kDefaultTicks = 15;
constexpr int kRowEvery = 5;  // one table row per drive-pass period
constexpr DWORD kPollMs = 5;

// ---- command line -----------------------------------------------------------

struct Options {
    std::wstring ondravelExe;
    std::wstring nvmlDll;  // empty: the GPU path is left out
    int ticks = kDefaultTicks;
};

std::optional<Options> parseOptions() {
    Options options;
    const auto exe = e2e::commandLineValue(L"ondravel");
    if (!exe) return std::nullopt;
    options.ondravelExe = e2e::toWindowsPath(*exe);
    if (const auto dll = e2e::commandLineValue(L"nvml")) options.nvmlDll = e2e::toWindowsPath(*dll);
    if (const auto ticks = e2e::commandLineValue(L"ticks")) {
        options.ticks = _wtoi(ticks->c_str());
        if (options.ticks < 1 || options.ticks > 600) return std::nullopt;
    }
    return options;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}

void sleepUntil(double targetMs) {
    const double left = targetMs - nowMs();
    if (left > 0) Sleep(static_cast<DWORD>(left));
}

// ---- what is measured of the running process ----------------------------------

struct Sample {
    double atMs = 0;
    std::uint64_t workingSetKiB = 0;
    std::uint64_t privateKiB = 0;
    std::uint64_t peakWorkingSetKiB = 0;
    DWORD handles = 0;
    std::uint64_t cpu100ns = 0;  // user + kernel since start
    double answerMs = -1;        // time for the widget to answer a message; -1: no answer
};

std::uint64_t fileTime100ns(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// How long the program's one thread takes to get to a message sent now: while
// it is busy inside a tick (a blocking sensor query), everything waits.
double answerMs(HWND widget) {
    const double sentAt = nowMs();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(widget, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) return -1;
    return nowMs() - sentAt;
}

std::optional<Sample> sample(HANDLE process, HWND widget) {
    Sample s;
    s.answerMs = answerMs(widget);
    s.atMs = nowMs();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
        return std::nullopt;
    }
    s.workingSetKiB = memory.WorkingSetSize / 1024;
    s.privateKiB = memory.PrivateUsage / 1024;
    s.peakWorkingSetKiB = memory.PeakWorkingSetSize / 1024;
    if (!GetProcessHandleCount(process, &s.handles)) return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    s.cpu100ns = fileTime100ns(kernel) + fileTime100ns(user);
    return s;
}

std::optional<std::uint64_t> fileSizeKiB(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const std::uint64_t bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return (bytes + 1023) / 1024;
}

const char* wineVersion() {
    using GetVersionFn = const char* (*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    auto get = reinterpret_cast<GetVersionFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
    return get != nullptr ? get() : nullptr;
}

// ---- printing -------------------------------------------------------------------

// A live process always has some private memory, handles and CPU time behind
// it once started, so a 0 means the platform did not report the counter for
// another process (Wine answers 0 for private bytes, handles and CPU times of
// other processes); it is printed as "n/a", not as a misleading 0.
std::string figure(std::uint64_t value, bool reported) { return reported ? std::to_string(value) : std::string("n/a"); }

std::string change(std::uint64_t from, std::uint64_t to, bool reported) {
    if (!reported) return "";
    const long long delta = static_cast<long long>(to) - static_cast<long long>(from);
    return (delta >= 0 ? "+" : "") + std::to_string(delta);
}

struct Reported {
    bool privateBytes = false;
    bool handles = false;
    bool cpu = false;
};

Reported whatIsReported(const std::vector<Sample>& samples) {
    Reported reported;
    for (const Sample& s : samples) {
        reported.privateBytes = reported.privateBytes || s.privateKiB != 0;
        reported.handles = reported.handles || s.handles != 0;
        reported.cpu = reported.cpu || s.cpu100ns != 0;
    }
    return reported;
}

std::string cpuUsPerTick(const Sample& from, const Sample& to, bool reported) {
    const double ticks = (to.atMs - from.atMs) / kTickMs;
    if (!reported || ticks <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(to.cpu100ns - from.cpu100ns) / 10.0 / ticks);
    return text;
}

void printRow(int tick, const Sample& s, const Sample* previous, const Reported& reported) {
    char answer[16] = "none";
    if (s.answerMs >= 0) std::snprintf(answer, sizeof answer, "%.1f", s.answerMs);
    line("  %5d %9.0f %12llu %12s %8s %14s %10s", tick, previous != nullptr ? s.atMs - previous->atMs : 0.0,
         static_cast<unsigned long long>(s.workingSetKiB), figure(s.privateKiB, reported.privateBytes).c_str(),
         figure(s.handles, reported.handles).c_str(),
         previous != nullptr ? cpuUsPerTick(*previous, s, reported.cpu).c_str() : "-", answer);
}

int fail(const std::string& why) {
    line("process bench: %s", why.c_str());
    return 2;
}

}  // namespace

int main() {
    const auto options = parseOptions();
    if (!options) {
        return fail("usage: ondravel_process_bench.exe --ondravel=PATH [--nvml=PATH] [--ticks=1..600]");
    }
    const auto exeKiB = fileSizeKiB(options->ondravelExe);
    if (!exeKiB) return fail("program not found: " + narrow(options->ondravelExe));
    if (e2e::countWidgetWindows() != 0)
        return fail("a copy of the program is already running; its single-instance guard would end ours");

    // Fresh counters of the stand-in library, so its figures are this run's.
    e2e::deleteUserKey(e2e::kTestKey);
    std::optional<e2e::PlacedFile> gpuLibrary;
    const std::wstring nvmlTarget = e2e::systemNvmlPath();
    if (!options->nvmlDll.empty()) {
        if (GetFileAttributesW(nvmlTarget.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return fail("a GPU library is already installed at " + narrow(nvmlTarget) + "; not replacing it");
        }
        gpuLibrary.emplace(options->nvmlDll, nvmlTarget);
        if (!gpuLibrary->placed()) return fail("cannot install the stand-in GPU library " + narrow(options->nvmlDll));
    }

    e2e::AppProcess program;
    program.useExecutable(options->ondravelExe);
    const double startedAt = nowMs();
    const std::wstring error = program.start();
    if (!error.empty()) return fail(narrow(error));

    const HWND widget = program.waitForWidget(kStartTimeoutMs, kPollMs);
    if (widget == nullptr)
        return fail(program.running() ? "no widget window within the start-up bound"
                                      : "the program ended during start-up");
    const double widgetMs = nowMs() - startedAt;
    if (!e2e::waitUntil([&] { return e2e::trayEntryExists(widget); }, kStartTimeoutMs, kPollMs))
        return fail("no tray entry within the start-up bound");
    const double trayMs = nowMs() - startedAt;

    // The first sample right after start-up, then one per tick period.
    std::vector<Sample> samples;
    for (int tick = 0; tick <= options->ticks; ++tick) {
        if (tick > 0) sleepUntil(samples.front().atMs + static_cast<double>(tick) * kTickMs);
        if (!program.running()) return fail("the program ended by itself after " + std::to_string(tick) + " ticks");
        auto s = sample(program.handle(), widget);
        if (!s) return fail("cannot read the process's counters, error " + std::to_string(GetLastError()));
        samples.push_back(*s);
    }
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const std::string gdi = e2e::guiObjects(program.handle(), GR_GDIOBJECTS);
    const std::string user = e2e::guiObjects(program.handle(), GR_USEROBJECTS);
    const auto gpuInits = e2e::readUserDword(e2e::kTestKey, e2e::kInitCallsValue);

    const double exitAt = nowMs();
    if (!program.postExitCommand(widget)) return fail("cannot post the exit command");
    // The window goes first (the tray entry with it); what follows is the
    // shutdown of the sensor libraries and the process exit.
    const bool windowGone = e2e::waitUntil([&] { return !IsWindow(widget); }, kExitTimeoutMs, kPollMs);
    const double windowGoneMs = nowMs() - exitAt;
    const bool ended = WaitForSingleObject(program.handle(), kExitTimeoutMs) == WAIT_OBJECT_0;
    const double exitMs = nowMs() - exitAt;
    DWORD exitCode = 0;
    if (ended) GetExitCodeProcess(program.handle(), &exitCode);
    const auto gpuShutdowns = e2e::readUserDword(e2e::kTestKey, e2e::kShutdownCallsValue);

    // ---- the figures ----
    const char* wine = wineVersion();
    line("ondravel.exe, whole process%s%s", wine != nullptr ? " under Wine " : " on Windows",
         wine != nullptr ? wine : "");
    line("  exe on disk                %8llu KiB", static_cast<unsigned long long>(*exeKiB));
    if (gpuLibrary) {
        line("  GPU library                stand-in nvml.dll, initialised %lu time(s), shut down %lu time(s)",
             static_cast<unsigned long>(gpuInits.value_or(0)), static_cast<unsigned long>(gpuShutdowns.value_or(0)));
    } else {
        line("  GPU library                none installed (GPU path not exercised)");
    }
    line("  start-up to widget window  %8.0f ms", widgetMs);
    line("  start-up to tray entry     %8.0f ms", trayMs);
    line("");
    const Reported reported = whatIsReported(samples);
    line("  %5s %9s %12s %12s %8s %14s %10s", "tick", "ms", "working KiB", "private KiB", "handles", "CPU us/tick",
         "answer ms");
    const Sample* previous = nullptr;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool rowDue = i % kRowEvery == 0 || i + 1 == samples.size();
        if (!rowDue) continue;
        printRow(static_cast<int>(i), samples[i], previous, reported);
        previous = &samples[i];
    }
    line("");
    const int ticks = static_cast<int>(samples.size()) - 1;
    line("  %-26s %10s %10s %10s", "", "start", "end", "change");
    line("  %-26s %10llu %10llu %10s", "working set KiB", static_cast<unsigned long long>(first.workingSetKiB),
         static_cast<unsigned long long>(last.workingSetKiB),
         change(first.workingSetKiB, last.workingSetKiB, true).c_str());
    line("  %-26s %10s %10s %10s", "private KiB", figure(first.privateKiB, reported.privateBytes).c_str(),
         figure(last.privateKiB, reported.privateBytes).c_str(),
         change(first.privateKiB, last.privateKiB, reported.privateBytes).c_str());
    line("  %-26s %10llu %10llu", "peak working set KiB", static_cast<unsigned long long>(first.peakWorkingSetKiB),
         static_cast<unsigned long long>(last.peakWorkingSetKiB));
    line("  %-26s %10s %10s %10s", "handles", figure(first.handles, reported.handles).c_str(),
         figure(last.handles, reported.handles).c_str(), change(first.handles, last.handles, reported.handles).c_str());
    line("  %-26s %10s", "GDI objects (end)", gdi.c_str());
    line("  %-26s %10s", "USER objects (end)", user.c_str());
    line("  CPU per tick over %d ticks  %8s us (user + kernel since launch: %s ms at start, %s ms at end)", ticks,
         cpuUsPerTick(first, last, reported.cpu).c_str(), figure(first.cpu100ns / 10000, reported.cpu).c_str(),
         figure(last.cpu100ns / 10000, reported.cpu).c_str());
    double slowest = -1;
    double total = 0;
    int answered = 0;
    for (const Sample& s : samples) {
        if (s.answerMs < 0) continue;
        slowest = slowest > s.answerMs ? slowest : s.answerMs;
        total += s.answerMs;
        ++answered;
    }
    line("  widget answers a message   mean %.1f ms, slowest %.1f ms (%d of %d answered)",
         answered > 0 ? total / answered : 0.0, slowest, answered, static_cast<int>(samples.size()));
    if (windowGone) {
        line("  widget gone after exit cmd %8.0f ms", windowGoneMs);
    } else {
        line("  widget gone after exit cmd still there after %lu ms", static_cast<unsigned long>(kExitTimeoutMs));
    }
    if (ended) {
        line("  exit on command %u         %8.0f ms, exit code %lu", static_cast<unsigned>(kExitCommand), exitMs,
             static_cast<unsigned long>(exitCode));
    } else {
        line("  exit on command %u         did not end within %lu ms", static_cast<unsigned>(kExitCommand),
             static_cast<unsigned long>(kExitTimeoutMs));
    }
    if (gdi == "n/a" || user == "n/a") {
        line("  GDI/USER n/a: GetGuiResources answers 0 here, and the GDI handle table that the Windows-side");
        line("    tests walk under Wine is per process, so another process's objects cannot be counted");
    }
    if (wine != nullptr) {
        line("  CPU under Wine: process times advance in 10 ms steps, so over %d ticks one step is %.0f us per tick",
             ticks, 10000.0 / ticks);
    }
    if (!reported.privateBytes || !reported.handles || !reported.cpu) {
        line("  other n/a: the platform answers 0 for this counter of another process");
    }
    return 0;
}
