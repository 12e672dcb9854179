// Every call that can fail, failed in turn. Each scenario runs the whole
// program on the simulated desktop once to count the calls the scenario
// makes, then once for every call k (and every way that call can fail) with
// call k failing. Every run must end without a crash, with every object the
// scenario made released again, with readings that are the sources' values
// or no reading, with settings that are the stored ones, the defaults or the
// unchanged ones, and with the program ending cleanly, exit code 0. Where the
// program is still running, the user then looks again once the faults are
// over: a tick later the tray entry is there with the current picture and tip,
// the menu shows every switch as it is, and each report shows after a refresh
// what the readings say (after a scenario, the same as in the run without a
// fault) and copies as shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/report_window.h"
#include "app/session_watch.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/startup.h"
#include "app/startup_registration.h"
#include "app/tray_menu.h"
#include "app/widget_window.h"
#include "platform/process.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "presentation/tray_content.h"
#include "presentation/widget_lines.h"
#include "sensors/acpi_zones.h"
#include "sensors/drive_discovery.h"
#include "sensors/nvml_gpu.h"
#include "reports/reports.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "sensors/source_rest.h"
#include "tests/support/downloaded_program.h"
#include "tests/support/fresh_process.h"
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

using desk::narrow;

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

// (primary screen width - 200, 40) on the desktop's 1920-pixel primary.
constexpr plat::Point kFallback{1720, 40};
constexpr plat::Rect kPrimary{0, 0, 1920, 1080};
constexpr plat::Rect kLeftMonitor{-1280, 0, 0, 1024};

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
    // The scenario changes the monitors under the widget.
    bool displaysChange = false;
    int gpuReadsWhileAway = 0;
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

constexpr std::uintptr_t kRefreshButton = 201, kCopyButton = 202, kCloseButton = 203;

// One command chosen from the menu a right-click on the widget opens.
void chooseFromMenu(std::uintptr_t command, Seen& seen) {
    sim::setMenuChoice(command);
    toWidget(win::kWmRButtonUp);
    sim::pumpMessages();
    seen.menusShown = sim::trackedMenus().size();
}

// A right-click on the tray entry as a version-4 shell reports it: the button's
// release, then the context menu; the command chosen (0: the menu dismissed).
void rightClickTray(std::uintptr_t command, Seen& seen) {
    sim::setMenuChoice(command);
    toWidget(win::kTrayCallbackMessage, 0, win::kWmRButtonUp);
    toWidget(win::kTrayCallbackMessage, 0, win::kWmContextMenu);
    sim::pumpMessages();
    seen.menusShown = sim::trackedMenus().size();
}

// The check mark of the command's item in the menu; nothing without the item.
std::optional<bool> checkMark(const sim::TrackedMenu& menu, std::uintptr_t command) {
    for (const sim::MenuItem& item : menu.items)
        if (item.id == command) return item.checked;
    return std::nullopt;
}

// The user's logon task as a registration makes it, with the program's path.
sim::ScheduledTask usersTask() { return sim::logonTaskOf(sim::kFirstUserSid, L"\"" + plat::executablePath() + L"\""); }

// The user's own logon task starting this program: what the menu must show
// as registered (a Run value starts nothing for an elevated program). (No
// count may run: the path is read through the platform.)
bool registeredForUser() {
    const auto task = sim::scheduledTasks().find(startupTaskName(sim::kFirstUserSid));
    return task != sim::scheduledTasks().end() && task->second == usersTask();
}

const std::wstring& sataDrivePath() {
    static const std::wstring path = physicalDrivePath(desk::kSataDrive);
    return path;
}

void tick() {
    sim::advanceTickCount(kTickMs);
    toWidget(win::kWmTimer, kTimerId);
    toWidget(win::kWmPaint);
}

// ---- Checks every run passes --------------------------------------------------------
// Each reading is what its source says, or no reading.
void checkReadings(Problems& p) {
    const std::string wrong = desk::wrongReading(true);
    p.check(wrong.empty(), wrong);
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

void checkSettings(const Settings& before, bool displaysChange, const Fault& fault, Problems& p) {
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
    if (displaysChange && w.rect.left == kFallback.x && w.rect.top == kFallback.y) {
        // Taken out of reach, the widget moved to the fallback place, which
        // is never stored: the stored place stays the user's.
        p.check(now.x != at(kFallback.x) || now.y != at(kFallback.y), "the fallback place was stored");
    } else if (placeFault) {
        p.check(now.x == before.x || now.x == at(w.rect.left), "X is neither kept nor the widget's");
        p.check(now.y == before.y || now.y == at(w.rect.top), "Y is neither kept nor the widget's");
    } else {
        p.check(now.x == at(w.rect.left) && now.y == at(w.rect.top), "the widget is not where it is stored");
    }
}

// While the program waits for the user: only what it holds is alive, the
// readings and settings are sound, and there is at most one tray entry.
void checkWaiting(const sim::LiveObjects& base, const Seen& seen, const Fault& fault, Problems& p) {
    const std::string leaks = unheldObjects(base);
    p.check(leaks.empty(), leaks);
    p.check(simulated_report::window() == nullptr, "a report window is left open");
    p.check(sim::trayEntryCount() <= 1, "more than one tray entry");
    if (g_widget != nullptr && !fault.is("Shell_NotifyIconW", L"NIM_ADD"))
        p.check(sim::trayEntryCount() == 1, "the widget has no tray entry");
    if (g_widget != nullptr) {
        const bool topmost = sim::window(g_widget)->topmost;
        p.check(topmost == (fault.is("SetWindowPos", L"topmost") ? seen.topmostBefore : g_topmost),
                "the widget's stacking is not the setting");
    }
    checkReadings(p);
    checkSettings(seen.storedBefore, seen.displaysChange, fault, p);
}

// ---- What the user sees next ----------------------------------------------------------
// What the reports showed when the user looked again.
struct NextLook {
    std::wstring tempReport;
    std::wstring specReport;
};

// Opened by its command and refreshed: it shows what the readings say, and
// the copy holds what it shows. The text shown, empty when none was.
std::wstring refreshedReport(std::uintptr_t command, Problems& p) {
    const std::string what = command == kCommandTempReport ? "the temperature report" : "the hardware report";
    toWidget(win::kWmCommand, command);
    toReport(win::kWmCommand, kRefreshButton);
    const std::wstring shown = reportText();
    const std::wstring built = command == kCommandTempReport ? buildTempReport() : buildSpecReport();
    p.check(simulated_report::window() != nullptr, "looking again, " + what + " does not open");
    p.check(shown == built, "looking again, " + what + " does not show what the readings say after a refresh");
    toReport(win::kWmCommand, kCopyButton);
    std::vector<wchar_t> copied(shown.begin(), shown.end());
    copied.push_back(L'\0');
    p.check(sim::clipboardText() == copied, "looking again, " + what + " does not copy as shown");
    closeReport();
    return shown;
}

// The faults are over and a while has passed, longer than any rest a
// time-out began. A tick later the shell holds the entry with this tick's
// picture and tip; the menu shows the switches as they are; each report, once
// refreshed, shows what the readings say; nothing is left behind.
NextLook lookAgain(const sim::LiveObjects& base, const Fault& fault, Problems& p) {
    sim::advanceTickCount(kLongestRestMs);
    tick();
    p.check(sim::trayEntryCount() == 1, "a tick later, there is no tray entry");
    const plat::TrayEntry& entry = sim::tray().entry;
    p.check(std::wstring(entry.tip) == trayTooltip(widgetLines()), "a tick later, the tray tip is not this tick's");
    p.check(sim::icon(entry.icon) != nullptr, "a tick later, the tray entry shows a destroyed picture");

    const std::size_t menusBefore = sim::trackedMenus().size();
    sim::setMenuChoice(0);
    toWidget(win::kWmRButtonUp);
    if (sim::trackedMenus().size() == menusBefore + 1) {
        const sim::TrackedMenu& menu = sim::trackedMenus().back();
        const sim::Window& widget = *sim::window(g_widget);
        if (!fault.is("SetWindowPos", L"topmost"))
            p.check(checkMark(menu, kCommandTopMost) == widget.topmost, "the menu's always-on-top is not the widget's");
        p.check(checkMark(menu, kCommandShowWidget) == widget.visible, "the menu's widget display is not the widget's");
        p.check(checkMark(menu, kCommandStartup) == registeredForUser(), "the menu's start-up is not the registration");
    } else {
        p.add("a right-click later, no menu");
    }

    NextLook look;
    look.tempReport = refreshedReport(kCommandTempReport, p);
    look.specReport = refreshedReport(kCommandSpecReport, p);
    const std::string leaks = unheldObjects(base);
    p.check(leaks.empty(), "looking again, " + leaks);
    return look;
}

// Once the program has returned: every object is gone, the tray entry too
// (unless its removal was the failed call), and the mutex is released.
void checkEnded(const sim::LiveObjects& base, int exitCode, const Fault& fault, Problems& p) {
    p.check(exitCode == 0, "exit code " + std::to_string(exitCode));
    const std::string leaks = unheldObjects(base);
    p.check(leaks.empty(), "after the run, " + leaks);
    p.check(g_widget == nullptr && sim::liveWindows() == 0, "a window outlives the program");
    p.check(sim::liveIcons() == base.icons, "the last tray picture outlives the program");
    p.check(sim::trayEntryCount() == (fault.is("Shell_NotifyIconW", L"NIM_DELETE") ? 1 : 0),
            "the tray entry outlives the program");
    p.check(!sim::namedMutexExists(kInstanceMutexName), "the single-instance mutex outlives the program");
    p.check(sim::liveSessionNotices() == 0 && sim::liveDiskNotices() == 0,
            "a registration for session or disk notices outlives the program");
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
    toReport(win::kWmCommand, kRefreshButton);
    noteReport(seen);
    toReport(win::kWmCommand, kCopyButton);
    seen.clipboard = sim::clipboardText();
    if (closeButton)
        toReport(win::kWmCommand, kCloseButton);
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

// Where the fresh machine holds the program.
constexpr wchar_t kInstalledProgram[] = L"C:\\Program Files\\Ondravel\\ondravel.exe";

// The start-with-Windows command: registered exactly when every check passed.
// A check that could not be made (a descriptor, the drive's kind, the
// desktop's user) refuses with one warning, and never both happen.
void expectRegistration(const Fault& fault, Problems& p, bool safePlace) {
    const auto& tasks = sim::scheduledTasks();
    const auto task = tasks.find(startupTaskName(sim::kFirstUserSid));
    const bool registered = task != tasks.end();
    const std::vector<sim::MessageBoxRecord>& boxes = sim::messageBoxes();
    p.check(boxes.size() <= 1, "more than one warning");
    p.check(!(registered && !boxes.empty()), "registered and warned at once");
    if (registered) {
        p.check(safePlace, "registered from a place others can change");
        p.check(task->second == sim::logonTaskOf(sim::kFirstUserSid, L"\"" + std::wstring(kInstalledProgram) + L"\""),
                "the task is not the user's, or does not start the program");
    }
    const auto refusedWith = [&](const wchar_t* text) {
        return !registered && boxes.size() == 1 && boxes[0].text == text && boxes[0].owner == g_widget;
    };
    if (fault.is("GetNamedSecurityInfoW") || fault.is("GetDriveTypeW"))
        p.check(refusedWith(kRefusedPlaceText), "a place that could not be checked did not refuse");
    if (fault.is("OpenProcessToken", L"shell"))
        p.check(refusedWith(kRefusedUserText), "a desktop user that could not be read did not refuse");
    if (!fault.any()) {
        p.check(safePlace ? registered && boxes.empty() : refusedWith(kRefusedPlaceText),
                safePlace ? "the installed program was not registered" : "the program in Downloads was not refused");
    }
}

// Taken out of reach by a change of the displays, the widget stands at the
// fallback place unless a failed call kept it where it was.
void expectAtFallback(const Fault& fault, Problems& p) {
    if (fault.any()) return;
    const plat::Rect r = sim::window(g_widget)->rect;
    p.check(r.left == kFallback.x && r.top == kFallback.y, "the widget is not at the fallback place");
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
             p.check(sim::hearsSessionChanges(g_widget) && sim::liveDiskNotices() == 1,
                     "the widget does not hear of the session or the disks");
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
        reportScenario("hardware report: open, refresh, copy, close", kCommandSpecReport, false),
        menuReportScenario("menu: temperature report (101)", kCommandTempReport),
        menuReportScenario("menu: hardware report (102)", kCommandSpecReport),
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
             expectRegistration(fault, p, true);
         }},
        {"menu: start with Windows from Downloads (105)",
         [](Seen& seen) {
             downloaded_program::install();
             chooseFromMenu(kCommandStartup, seen);
         },
         false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectMenuShown(seen, fault, p);
             expectRegistration(fault, p, false);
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
        {"display change: the widget's monitor unplugged",
         [](Seen& seen) {
             seen.displaysChange = true;
             sim::setMonitors({kPrimary, kLeftMonitor});
             sim::setDragOffset(-1500, 0);
             toWidget(win::kWmLButtonDown);
             sim::setMonitors({kPrimary});
             sim::announceDisplayChange();
             sim::pumpMessages();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             expectAtFallback(fault, p);
             if (!fault.any())
                 p.check(storedSettings().x == static_cast<std::uint32_t>(desk::kStoredX - 1500),
                         "the dragged place is not the stored one");
         }},
        {"work area change: a wide taskbar on the left covers the widget",
         [](Seen& seen) {
             seen.displaysChange = true;
             sim::setWorkArea(0, plat::Rect{480, 0, 1920, 1080});
             sim::announceWorkAreaChange();
             sim::pumpMessages();
         },
         false, [](const Seen&, const Fault& fault, Problems& p) { expectAtFallback(fault, p); }},
        {"session: locked for ten ticks, then unlocked",
         [](Seen& seen) {
             tick();
             sim::changeSession(win::kWtsSessionLock);
             sim::pumpMessages();
             const int readsBefore = desk::g_gpuBehaviour.reads;
             for (int i = 0; i < 10; ++i) tick();
             seen.gpuReadsWhileAway = desk::g_gpuBehaviour.reads - readsBefore;
             sim::changeSession(win::kWtsSessionUnlock);
             sim::pumpMessages();
         },
         false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             p.check(seen.gpuReadsWhileAway == 0, "the GPU was read while the session was locked");
             p.check(!sessionAway(), "the session is still taken as away");
             if (fault.any()) return;
             p.check(g_tick == 11 && g_gpuTemp == desk::kGpuCelsius, "the unlock did not refresh");
             p.check(std::wstring(sim::tray().entry.tip) == trayTooltip(widgetLines()),
                     "the tooltip is not the refreshed one");
         }},
        {"disks: a disk arrives, the device tree changes, a drive pass follows",
         [](Seen&) {
             sim::announceDiskChange(win::kDbtDeviceArrival);
             sim::broadcastDeviceChange(win::kDbtDevNodesChanged);
             sim::pumpMessages();
             for (int i = 0; i < 5; ++i) tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             p.check(!driveRediscoveryRequested(), "the drive pass did not take the request");
             p.check(g_drives.size() == 4, "the drives are not the desktop's four");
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
        {"tray: right-click, menu dismissed", [](Seen& seen) { rightClickTray(0, seen); }, false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             // Both events of the one click open one menu between them.
             expectMenuShown(seen, fault, p);
         }},
        {"tray: right-click, show widget (104)", [](Seen& seen) { rightClickTray(kCommandShowWidget, seen); }, false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             expectMenuShown(seen, fault, p);
             if (!fault.any()) p.check(!g_showWidget, "the widget is still shown");
         }},
        {"shell restarted (TaskbarCreated)",
         [](Seen&) {
             sim::restartShell();
             sim::pumpMessages();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             if (!fault.any()) p.check(sim::trayEntryCount() == 1, "the new shell was not given the entry");
         }},
        {"start with Windows: off, then on again, from registered",
         [](Seen& seen) {
             // As an earlier run left it.
             sim::scheduledTasks()[startupTaskName(sim::kFirstUserSid)] = usersTask();
             chooseFromMenu(kCommandStartup, seen);
             chooseFromMenu(kCommandStartup, seen);
         },
         false,
         [](const Seen& seen, const Fault& fault, Problems& p) {
             if (fault.any()) return;
             const auto& menus = sim::trackedMenus();
             p.check(seen.menusShown == 2 && checkMark(menus[0], kCommandStartup) == true &&
                         checkMark(menus[1], kCommandStartup) == false,
                     "the menu did not show the registration switched off in between");
             p.check(sim::scheduledTasks() ==
                         std::map<std::wstring, sim::ScheduledTask>{{startupTaskName(sim::kFirstUserSid), usersTask()}},
                     "the user's task is not registered again, alone");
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
             const bool unknownState = fault.is("LoadLibraryExW", L"cfgmgr32.dll") ||
                                       fault.is("GetProcAddress", L"CM_Locate_DevNodeW") ||
                                       fault.is("GetProcAddress", L"CM_Get_DevNode_PropertyW") ||
                                       fault.is("CM_Locate_DevNodeW") || fault.is("CM_Get_DevNode_PropertyW");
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
        {"drive pass with the SATA drive in standby",
         [](Seen&) {
             sim::answerIoctl(sataDrivePath(), kIoctlAtaPassThrough, fixtures::powerModeAnswer(0x00));
             sim::clearDeviceLogs();
             // The fifth tick after start-up is a drive pass.
             for (int i = 0; i < 5; ++i) tick();
         },
         false,
         [](const Seen&, const Fault& fault, Problems& p) {
             // Asking a spun-down disk for anything the drive itself must
             // answer spins it up; only its power mode may be asked, besides
             // what the drivers answer from their own records (its
             // description, its length), and only when that question failed
             // may the program go on.
             if (!fault.is("DeviceIoControl", sataDrivePath())) {
                 for (const sim::IoctlCall& call : sim::ioctlLog()) {
                     const bool description = call.code == win::kIoctlStorageQueryProperty && call.in.size() >= 4 &&
                                              fixtures::read32(call.in, 0) == 0;
                     p.check(call.path != sataDrivePath() || call.code == kIoctlAtaPassThrough || description ||
                                 call.code == win::kIoctlDiskGetLengthInfo,
                             "the drive in standby was asked for more than its power mode");
                 }
             }
             if (fault.any()) return;
             p.check(g_tick == 5, "not five ticks");
             for (const DriveInfo& d : g_drives)
                 if (d.index == desk::kSataDrive)
                     p.check(d.temp == desk::kSataCelsius, "the sleeping drive lost its reading");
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
    std::optional<NextLook> next;  // what the user saw looking again, if the program still ran
};

RunResult runOnce(const Scenario& scenario, sim::FaultPlan plan) {
    resetProgram();
    sim::reset();
    desk::install();
    const sim::LiveObjects base = sim::liveObjects();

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
        checkWaiting(base, seen, fault(), problems);
        scenario.expect(seen, fault(), problems);
        if (g_widget == nullptr) return;
        result.next = lookAgain(base, fault(), problems);
        plat::sendMessage(g_widget, win::kWmCommand, kCommandExit, 0);
    });
    if (startUp) sim::startCounting(plan);
    const int exitCode = runOndravel();
    if (scenario.endsProgram || !acted) {
        finishScenario();
        if (startUp || acted) scenario.expect(seen, fault(), problems);
    }
    if (!startUp && !acted) problems.add("start-up never reached the message loop");
    checkEnded(base, exitCode, fault(), problems);
    resetProgram();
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
    ASSERT_TRUE(scenario.endsProgram || counted.next) << "without a fault, the program did not run on";

    constexpr int kReportedRuns = 10;
    int runs = 0;
    int failingRuns = 0;
    for (std::size_t k = 1; k <= counted.calls.size(); ++k) {
        const sim::CountedCall& call = counted.calls[k - 1];
        for (int way = 1; way <= call.ways; ++way) {
            ++runs;
            RunResult run = runOnce(scenario, {k, way});
            std::string what =
                "call " + std::to_string(k) + " " + describe(call) + " failed (way " + std::to_string(way) + ")";
            // The run must have made the same calls up to the failed one.
            if (!run.failed || run.failed->name != call.name || run.failed->about != call.about) {
                ADD_FAILURE() << what << ": the run did not reach that call";
                continue;
            }
            // Once start-up is over, a fault leaves nothing lasting: looking
            // again, the reports are those of the run without one. (A fault
            // at start-up may leave a source out for the whole run.)
            if (scenario.act && run.next && counted.next) {
                if (run.next->tempReport != counted.next->tempReport)
                    run.problems.push_back("looking again, the temperature report is not the one without a fault");
                if (run.next->specReport != counted.next->specReport)
                    run.problems.push_back("looking again, the hardware report is not the one without a fault");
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
