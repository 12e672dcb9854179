// Every call that can fail, failed in turn. Each scenario runs the whole
// program on the simulated desktop once to count the calls the scenario
// makes, then once for every call k (and every way that call can fail) with
// call k failing. Every run must end without a crash, with every object the
// scenario made released again, with readings that are the sources' values
// or no reading, with settings that are the stored ones, the defaults or the
// unchanged ones, and with the program ending cleanly, exit code 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/report_window.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/startup.h"
#include "app/tray_menu.h"
#include "app/widget_window.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_content.h"
#include "presentation/widget_lines.h"
#include "sensors/acpi_zones.h"
#include "sensors/drive_discovery.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "tests/support/live_objects.h"
#include "tests/support/program_state.h"
#include "tests/support/simulated_desktop.h"
#include "tests/support/simulated_report.h"

namespace {

namespace desk = simulated_desktop;
using plat::RegRoot;

// ---- What a run saw ------------------------------------------------------------
struct Problems {
    std::vector<std::string> list;
    void add(std::string what) { list.push_back(std::move(what)); }
    void check(bool ok, const std::string& what) {
        if (!ok) add(what);
    }
};

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string describe(const sim::CountedCall& call) {
    return call.name + (call.about.empty() ? "" : "(" + narrow(call.about) + ")");
}

// The call the run failed, if any.
struct Fault {
    const sim::CountedCall* call = nullptr;
    int way = 0;

    bool is(const char* name) const { return call != nullptr && call->name == name; }
    bool is(const char* name, const std::wstring& about) const { return is(name) && call->about == about; }
    bool any() const { return call != nullptr; }
};

struct Settings {
    std::optional<std::uint32_t> topMost, showWidget, x, y;
};

Settings storedSettings() {
    auto read = [](const wchar_t* name) { return sim::registryDword(RegRoot::CurrentUser, kSettingsKey, name); };
    return {read(kSettingTopMost), read(kSettingShowWidget), read(kSettingX), read(kSettingY)};
}

// What the user saw while the scenario ran, for its own checks.
struct Seen {
    Settings storedBefore;
    bool topmostBefore = false;
    bool startupBefore = false;
    bool reportOpened = false;
    std::wstring reportTitle;
    std::wstring reportText;  // as last filled
    std::optional<std::vector<wchar_t>> clipboard;
    std::size_t menusShown = 0;
    bool gpuReadAsleep = false;
};

// ---- The user, acting through messages (no counted call of its own) ------------------
void toWidget(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
    if (g_widget != nullptr) plat::sendMessage(g_widget, message, wParam, lParam);
}

std::wstring reportText() {
    const plat::WindowHandle edit = simulated_report::edit();
    return edit != nullptr ? sim::window(edit)->title : std::wstring();
}

void noteReport(Seen& seen) {
    if (const plat::WindowHandle report = simulated_report::window()) {
        seen.reportOpened = true;
        seen.reportTitle = sim::window(report)->title;
        seen.reportText = reportText();
    }
}

void toReport(std::uint32_t message, std::uintptr_t wParam = 0) {
    if (const plat::WindowHandle report = simulated_report::window()) plat::sendMessage(report, message, wParam, 0);
}

void closeReport() { toReport(win::kWmClose); }

// One command chosen from the menu a right-click on the widget opens.
void chooseFromMenu(std::uintptr_t command, Seen& seen) {
    sim::setMenuChoice(command);
    toWidget(win::kWmRButtonUp);
    sim::pumpMessages();
    seen.menusShown = sim::trackedMenus().size();
}

void tick() {
    sim::advanceTickCount(kTickMs);
    toWidget(win::kWmTimer, kTimerId);
    toWidget(win::kWmPaint);
}

// ---- Checks every run passes --------------------------------------------------------
bool isZone(const NamedTemp& zone) {
    for (const desk::Zone& z : desk::kZones) {
        if (zone.temp == acpiCelsius(z.tenthsKelvin) && (zone.name == z.shownAs || zone.name == desk::kUnnamedZone))
            return true;
    }
    return false;
}

// Each reading is what its source says, or no reading.
void checkReadings(Problems& p) {
    p.check(g_gpuTemp == kNoReading || g_gpuTemp == desk::kGpuCelsius, "GPU reads " + std::to_string(g_gpuTemp));
    for (const NamedTemp& zone : g_acpi)
        p.check(isZone(zone), "zone " + narrow(zone.name) + " reads " + std::to_string(zone.temp));
    for (const DriveInfo& drive : g_drives) {
        p.check(drive.temp == kNoReading || desk::driveTemperatures(drive.index, drive.model).count(drive.temp) == 1,
                "drive " + std::to_string(drive.index) + " reads " + std::to_string(drive.temp));
    }
}

// A setting in memory is the stored one; the default when its read failed;
// and the stored one stays as it was when its write failed.
void checkSwitch(const wchar_t* name, bool inMemory, bool fallback, std::optional<std::uint32_t> storedBefore,
                 std::optional<std::uint32_t> storedNow, const Fault& fault, Problems& p) {
    const std::string what = narrow(name);
    if (fault.is("RegQueryValueExW", name)) {
        p.check(inMemory == fallback, what + ": an unreadable setting must take its default");
    } else if (fault.is("RegSetValueExW", name)) {
        p.check(storedNow == storedBefore, what + ": a failed write must leave the stored value");
    } else {
        p.check(storedNow == std::optional<std::uint32_t>(inMemory ? 1 : 0), what + ": stored and shown differ");
    }
}

void checkSettings(const Settings& before, const Fault& fault, Problems& p) {
    const Settings now = storedSettings();
    checkSwitch(kSettingTopMost, g_topmost, true, before.topMost, now.topMost, fault, p);
    checkSwitch(kSettingShowWidget, g_showWidget, true, before.showWidget, now.showWidget, fault, p);
    if (g_widget == nullptr) return;
    const sim::Window& w = *sim::window(g_widget);
    p.check(w.visible == g_showWidget, "the widget's visibility is not the setting");
    // Where the widget stands is what is stored, unless a failed call kept the
    // place from being read or stored.
    const bool placeFault = fault.is("RegQueryValueExW", kSettingX) || fault.is("RegQueryValueExW", kSettingY) ||
                            fault.is("RegSetValueExW", kSettingX) || fault.is("RegSetValueExW", kSettingY) ||
                            fault.is("GetWindowRect");
    const auto at = [](std::int32_t v) { return std::optional<std::uint32_t>(static_cast<std::uint32_t>(v)); };
    if (placeFault) {
        p.check(now.x == before.x || now.x == at(w.rect.left), "X is neither kept nor the widget's");
        p.check(now.y == before.y || now.y == at(w.rect.top), "Y is neither kept nor the widget's");
    } else {
        p.check(now.x == at(w.rect.left) && now.y == at(w.rect.top), "the widget is not where it is stored");
    }
}

// While the program waits for the user: only what it holds is alive, the
// readings and settings are sound, and there is at most one tray entry.
void checkWaiting(const live_objects::Counts& base, const Settings& before, bool topmostBefore, const Fault& fault,
                  Problems& p) {
    const std::string leaks = live_objects::leaks(base);
    p.check(leaks.empty(), leaks);
    p.check(simulated_report::window() == nullptr, "a report window is left open");
    p.check(sim::trayEntryCount() <= 1, "more than one tray entry");
    if (g_widget != nullptr && !fault.is("Shell_NotifyIconW", L"NIM_ADD"))
        p.check(sim::trayEntryCount() == 1, "the widget has no tray entry");
    if (g_widget != nullptr) {
        const bool topmost = sim::window(g_widget)->topmost;
        p.check(topmost == (fault.is("SetWindowPos", L"topmost") ? topmostBefore : g_topmost),
                "the widget's stacking is not the setting");
    }
    checkReadings(p);
    checkSettings(before, fault, p);
}

// Once the program has returned: every object is gone, the tray entry too
// (unless its removal was the failed call), and the mutex is released.
void checkEnded(const live_objects::Counts& base, int exitCode, const Fault& fault, Problems& p) {
    p.check(exitCode == 0, "exit code " + std::to_string(exitCode));
    const std::string leaks = live_objects::leaks(base);
    p.check(leaks.empty(), "after the run, " + leaks);
    p.check(g_widget == nullptr && live_objects::liveWindows() == 0, "a window outlives the program");
    p.check(sim::liveIcons() == base.icons, "the last tray picture outlives the program");
    p.check(sim::trayEntryCount() == (fault.is("Shell_NotifyIconW", L"NIM_DELETE") ? 1 : 0),
            "the tray entry outlives the program");
    p.check(!sim::namedMutexExists(kInstanceMutexName), "the single-instance mutex outlives the program");
}

// ---- Scenarios ------------------------------------------------------------------
struct Scenario {
    const char* name;
    // What the user does once start-up is over; empty: the scenario is start-up.
    std::function<void(Seen&)> act;
    // The scenario ends the program: the calls are counted to its end.
    bool endsProgram = false;
    // What the scenario must have done, given the failed call (none in the
    // counting run).
    std::function<void(const Seen&, const Fault&, Problems&)> expect;
};

// The report shown is the one asked for, or nothing; what was copied is what
// it showed.
void expectReport(const Seen& seen, const Fault& fault, Problems& p, const wchar_t* title, const wchar_t* header,
                  bool copied) {
    const std::wstring text = seen.reportText;
    p.check(text.empty() || text.rfind(header, 0) == 0, "the report shows " + narrow(text.substr(0, 20)));
    if (seen.clipboard) {
        std::vector<wchar_t> expected(text.begin(), text.end());
        expected.push_back(L'\0');
        const bool unreadBox = fault.is("GetWindowTextW") && *seen.clipboard == std::vector<wchar_t>{L'\0'};
        p.check(*seen.clipboard == expected || unreadBox, "the clipboard holds another text than the report's");
    }
    if (fault.any()) return;
    p.check(seen.reportOpened && seen.reportTitle == title, "the report window did not open");
    p.check(!text.empty(), "the report was not filled");
    if (copied) p.check(seen.clipboard.has_value(), "the report was not copied");
}

void openRefreshCopyClose(Seen& seen, std::uintptr_t command, bool closeButton) {
    toWidget(win::kWmCommand, command);
    noteReport(seen);
    constexpr std::uintptr_t kRefresh = 201, kCopy = 202, kClose = 203;
    toReport(win::kWmCommand, kRefresh);
    noteReport(seen);
    toReport(win::kWmCommand, kCopy);
    seen.clipboard = sim::clipboardText();
    if (closeButton)
        toReport(win::kWmCommand, kClose);
    else
        closeReport();
}

constexpr wchar_t kTempHeader[] = L"温度詳細  (";
constexpr wchar_t kSpecHeader[] = L"PCスペック詳細";

void expectMenuShown(const Seen& seen, const Fault& fault, Problems& p) {
    if (!fault.any()) p.check(seen.menusShown == 1, "the right-click showed no menu");
}

const wchar_t* titleOf(std::uintptr_t command) {
    return command == kCommandTempReport ? kTempReportTitle : kSpecReportTitle;
}
const wchar_t* headerOf(std::uintptr_t command) { return command == kCommandTempReport ? kTempHeader : kSpecHeader; }

// Opened by the command, refreshed, copied and closed by its button or the
// title bar's close.
Scenario reportScenario(const char* name, std::uintptr_t command, bool closeButton) {
    return {name, [=](Seen& seen) { openRefreshCopyClose(seen, command, closeButton); }, false,
            [=](const Seen& seen, const Fault& fault, Problems& p) {
                expectReport(seen, fault, p, titleOf(command), headerOf(command), true);
            }};
}

// Chosen from the widget's menu, then closed.
Scenario menuReportScenario(const char* name, std::uintptr_t command) {
    return {name,
            [=](Seen& seen) {
                chooseFromMenu(command, seen);
                noteReport(seen);
                closeReport();
            },
            false,
            [=](const Seen& seen, const Fault& fault, Problems& p) {
                expectMenuShown(seen, fault, p);
                expectReport(seen, fault, p, titleOf(command), headerOf(command), false);
            }};
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"start-up", nullptr, false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.is("CreateMutexW") && fault.way == 2) {
                 p.check(sim::deviceOpenLog().empty() && g_widget == nullptr,
                         "a second copy must end before it reads or shows anything");
                 return;
             }
             if (g_widget != nullptr && !fault.is("SetTimer"))
                 p.check(sim::window(g_widget)->timers.size() == 1, "the widget has no timer");
             if (fault.any()) return;
             p.check(g_widget != nullptr && g_gpu != nullptr && g_acpi.size() == 2 && g_drives.size() == 4,
                     "start-up did not find everything");
         }},
        {"ten ticks, two drive passes",
         [](Seen&) {
             // 20 s after start-up: the storage counters fetched then are
             // fetched again by the second drive pass, 30 s after it.
             sim::advanceTickCount(20000);
             for (int i = 0; i < 10; ++i) tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(g_tick == 10, "not ten ticks");
             p.check(g_gpuTemp == desk::kGpuCelsius && g_acpi.size() == 2 && g_drives.size() == 4,
                     "the ticks did not read every source");
             for (const DriveInfo& d : g_drives)
                 p.check(validTemp(d.temp) == (d.index != desk::kRaidDrive), "a drive reads other than it should");
             const std::vector<Line> lines = widgetLines();
             p.check(std::wstring(sim::tray().entry.tip) == trayTooltip(lines), "the tooltip is not the last one");
             p.check(sim::window(g_widget)->rect.height() == widgetHeightFor(lines.size()), "the widget's height");
             const sim::PaintRecord* paint = sim::lastPaint(g_widget);
             p.check(paint != nullptr && paint->texts.size() == lines.size(), "the widget was not painted");
         }},
        reportScenario("temperature report: open, refresh, copy, close", kCommandTempReport, true),
        reportScenario("specification report: open, refresh, copy, close", kCommandSpecReport, false),
        menuReportScenario("menu: temperature report (101)", kCommandTempReport),
        menuReportScenario("menu: specification report (102)", kCommandSpecReport),
        {"menu: always on top (103)", [](Seen& seen) { chooseFromMenu(kCommandTopMost, seen); }, false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectMenuShown(seen, fault, p);
             if (!fault.any()) p.check(g_topmost != seen.topmostBefore, "the switch did not change");
         }},
        {"menu: show widget (104)", [](Seen& seen) { chooseFromMenu(kCommandShowWidget, seen); }, false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectMenuShown(seen, fault, p);
             if (!fault.any()) p.check(!g_showWidget, "the widget is still shown");
         }},
        {"menu: start with Windows (105)", [](Seen& seen) { chooseFromMenu(kCommandStartup, seen); }, false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectMenuShown(seen, fault, p);
             if (!fault.any()) p.check(startupEnabled() != seen.startupBefore, "the registration did not change");
         }},
        {"menu: exit (106)", [](Seen& seen) { chooseFromMenu(kCommandExit, seen); }, true,
         [](const Seen& seen, const Fault& fault, Problems& p) { expectMenuShown(seen, fault, p); }},
        {"widget: drag",
         [](Seen&) {
             sim::setDragOffset(50, 30);
             toWidget(win::kWmLButtonDown);
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             const plat::Rect r = sim::window(g_widget)->rect;
             p.check(r.left == desk::kStoredX + 50 && r.top == desk::kStoredY + 30, "the widget did not move");
         }},
        {"widget: close", [](Seen&) { toWidget(win::kWmClose); }, false,
         [](const Seen&, const Fault& fault, Problems& p) {
             p.check(g_widget != nullptr, "closing the widget must only hide it");
             if (!fault.any()) p.check(!g_showWidget, "the widget is still shown");
         }},
        {"widget: double-click",
         [](Seen& seen) {
             toWidget(win::kWmLButtonDblClk);
             noteReport(seen);
             closeReport();
         },
         false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectReport(seen, fault, p, kTempReportTitle, kTempHeader, false);
         }},
        {"tray: double-click", [](Seen&) { toWidget(win::kTrayCallbackMessage, 0, win::kWmLButtonDblClk); }, false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (!fault.any()) p.check(!g_showWidget, "the widget is still shown");
         }},
        {"WMI service restarts, connected again after the rest",
         [](Seen&) {
             sim::stopWmiService();
             sim::startWmiService();
             tick();
             sim::advanceTickCount(kFirstWmiRestMs);
             tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(g_wmi && g_wmiStorage && g_acpi.size() == 2, "the zones did not come back");
         }},
        {"GPU lost, selected afresh 5 s later",
         [](Seen&) {
             desk::g_gpuBehaviour.lost = true;
             tick();
             desk::g_gpuBehaviour.lost = false;
             sim::advanceTickCount(kGpuLostRetryMs);
             tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(g_gpuTemp == desk::kGpuCelsius && desk::g_gpuBehaviour.inits == 2, "the GPU did not come back");
         }},
        {"GPU sleeps, then wakes",
         [](Seen& seen) {
             desk::setGpuPowerState(desk::kD3);
             const int reads = desk::g_gpuBehaviour.reads;
             tick();
             seen.gpuReadAsleep = desk::g_gpuBehaviour.reads != reads;
             desk::setGpuPowerState(desk::kD0);
             tick();
         },
         false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             // Only a power state that could not be had lets the GPU be read.
             const bool unknownState = fault.is("CM_Locate_DevNodeW") || fault.is("CM_Get_DevNode_PropertyW");
             p.check(!seen.gpuReadAsleep || unknownState, "the sleeping GPU was called");
             if (!fault.any()) p.check(g_gpuTemp == desk::kGpuCelsius, "the woken GPU was not read");
         }},
        {"drive 1 replaced by another drive",
         [](Seen&) {
             desk::replaceSataDrive();
             for (int i = 0; i < 5; ++i) tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(g_drives.size() == 4 && g_drives[1].model == desk::kReplacementModel &&
                         g_drives[1].temp == desk::kReplacementCelsius,
                     "the new drive is not shown with its own reading");
         }},
        {"drives discovered again on request",
         [](Seen&) {
             requestDriveRediscovery();
             requestDriveRediscovery();
             for (int i = 0; i < 5; ++i) tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(g_drives.size() == 4, "the drives were not found again");
         }},
        {"exit", [](Seen&) { toWidget(win::kWmCommand, kCommandExit); }, true,
         [](const Seen&, const Fault& fault, Problems& p) {
             p.check(sim::quitPosted() && sim::quitCode() == 0, "no quit message with code 0");
             if (!fault.any()) p.check(desk::g_gpuBehaviour.shutdowns == 1, "the GPU library was not shut down");
         }},
    };
    return all;
}

// ---- One run ----------------------------------------------------------------------
struct RunResult {
    std::vector<sim::CountedCall> calls;
    std::optional<sim::CountedCall> failed;
    std::vector<std::string> problems;
};

RunResult runOnce(const Scenario& scenario, sim::FaultPlan plan) {
    program_state::forget();
    sim::reset();
    desk::install();
    const live_objects::Counts base = live_objects::onMachine();

    RunResult result;
    Problems problems;
    Seen seen;
    seen.storedBefore = storedSettings();
    const bool startUp = !scenario.act;
    auto fault = [&] {
        const sim::CountedCall* call = sim::failedCall();
        return Fault{call, call != nullptr ? plan.way : 0};
    };
    auto finishScenario = [&] {
        sim::stopCounting();
        result.calls = sim::countedCalls();
        if (sim::failedCall() != nullptr) result.failed = *sim::failedCall();
    };

    bool acted = false;
    sim::setMessageLoopIdle([&] {
        if (acted) return;
        acted = true;
        if (!startUp) {
            seen.storedBefore = storedSettings();
            seen.topmostBefore = g_widget != nullptr && sim::window(g_widget)->topmost;
            seen.startupBefore = startupEnabled();
            sim::startCounting(plan);
            scenario.act(seen);
        }
        if (scenario.endsProgram) {
            // Still running when the failed call kept the scenario from ending it.
            if (g_widget != nullptr) plat::sendMessage(g_widget, win::kWmCommand, kCommandExit, 0);
            return;
        }
        finishScenario();
        checkWaiting(base, seen.storedBefore, seen.topmostBefore, fault(), problems);
        scenario.expect(seen, fault(), problems);
        if (g_widget != nullptr) plat::sendMessage(g_widget, win::kWmCommand, kCommandExit, 0);
    });
    if (startUp) sim::startCounting(plan);
    const int exitCode = runOndravel();
    if (scenario.endsProgram || !acted) {
        finishScenario();
        if (startUp || acted) scenario.expect(seen, fault(), problems);
    }
    if (!startUp && !acted) problems.add("start-up never reached the message loop");
    checkEnded(base, exitCode, fault(), problems);
    program_state::forget();
    result.problems = std::move(problems.list);
    return result;
}

// ---- The table --------------------------------------------------------------------
class FaultInjection : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultInjection, EveryCallFailedInTurnLeavesNothingBehindAndFallsBackAsSpecified) {
    const Scenario& scenario = scenarios().at(GetParam());
    SCOPED_TRACE(scenario.name);

    const RunResult counted = runOnce(scenario, {});
    for (const std::string& problem : counted.problems) ADD_FAILURE() << "without a fault: " << problem;
    ASSERT_FALSE(counted.calls.empty()) << "the scenario made no call that can fail";

    constexpr int kReportedRuns = 10;
    int runs = 0;
    int failingRuns = 0;
    for (std::size_t k = 1; k <= counted.calls.size(); ++k) {
        const sim::CountedCall& call = counted.calls[k - 1];
        for (int way = 1; way <= call.ways; ++way) {
            ++runs;
            const RunResult run = runOnce(scenario, {k, way});
            std::string what =
                "call " + std::to_string(k) + " " + describe(call) + " failed (way " + std::to_string(way) + ")";
            // The run must have made the same calls up to the failed one.
            if (!run.failed || run.failed->name != call.name || run.failed->about != call.about) {
                ADD_FAILURE() << what << ": the run did not reach that call";
                continue;
            }
            if (run.problems.empty()) continue;
            if (++failingRuns > kReportedRuns) continue;
            for (const std::string& problem : run.problems) ADD_FAILURE() << what << ": " << problem;
        }
    }
    EXPECT_EQ(failingRuns, 0) << "runs with problems (at most " << kReportedRuns << " shown above)";
    std::printf("[fault injection] %s: %zu calls failed in turn, %d runs\n", scenario.name, counted.calls.size(), runs);
    RecordProperty("calls_failed_in_turn", static_cast<int>(counted.calls.size()));
}

std::string scenarioName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char c : std::string(scenarios().at(info.param).name)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjection, ::testing::Range<std::size_t>(0, scenarios().size()), scenarioName);

}  // namespace
