// The report window on the simulated machine: its controls, re-use, refresh,
// copy and close.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "platform/gdi.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "platform/window.h"
#include "app/report_window.h"
#include "reports/reports.h"
#include "sensors/drive_discovery.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"
#include "tests/support/simulated_report.h"

namespace {

// The namespace and WQL text have to match what the sensor code sends: zonesWereQueried compares
// each logged query with kZonesQuery character for character, and setZoneTenthsKelvin stores its
// answer under this same pair.
const std::wstring kWmiNs = L"ROOT\\WMI";
const std::wstring kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";
// The titles passed to openDialog; the tests read them back from the window's caption, so a change
// of title proves that a re-used window took the new one.
const std::wstring kTempTitle = L"温度の詳細";
const std::wstring kSpecTitle = L"スペック詳細";

// The simulated frame of a captioned window: the client area starts this far
// inside the outer rectangle.
constexpr std::int32_t kFrameLeft = 8;
constexpr std::int32_t kFrameTop = 31;

// Packs a WM_COMMAND wParam with the notification code in the high 16 bits and the control id in
// the low 16. For example, command(201, 0x0300) is 0x03000000 | 0xC9 = 0x030000C9.
std::uintptr_t command(std::uint16_t id, std::uint16_t notification = 0) {
    return (static_cast<std::uintptr_t>(notification) << 16) | id;
}

// Each test starts from SensorsTest's state, plus the report class registered with DialogProc, the
// shared font, one thermal zone answered through WMI and one drive in g_drives.
class ReportWindowTest : public SensorsTest {
protected:
    // The base SetUp runs first so that the simulated machine is in place before the class and the
    // font are created on it.
    void SetUp() override {
        SensorsTest::SetUp();
        plat::registerWindowClass(
            plat::WindowClass{kReportClass, 0, DialogProc, plat::currentModule(), nullptr, win::kColorBtnFace + 1});
        // g_font is the font that the edit control is expected to carry (see the check on
        // edit.font); the buttons are expected to have none.
        g_font = plat::createFont(plat::FontSpec{L"Yu Gothic UI", 15, 600, win::kDefaultCharset});
        // One zone through WMI and one drive, so that a refresh leaves traces.
        sim::addWmiNamespace(kWmiNs, {});
        // The zone answer is set before connectWmi, so the connection already finds the query
        // answered.
        setZoneTenthsKelvin(3232);  // 50.05 °C
        connectWmi();
        // A device at PhysicalDrive0 lets a full refresh open it, which drivesWereRead detects.
        // The g_drives entry starts with no reading.
        sim::addDevice(L"\\\\.\\PhysicalDrive0", sim::Device{});
        g_drives = {{0, L"Disk", L"SATA", 500.1, kNoReading}};
    }

    // Replaces the zone query's answer with a single zone whose CurrentTemperature is the given
    // value in tenths of kelvin. For example, 3432 shows up in the report as 70 ℃.
    static void setZoneTenthsKelvin(std::int32_t value) {
        sim::WmiQueryAnswer answer;
        answer.objects = {
            {{L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ00_0")}, {L"CurrentTemperature", value}}};
        sim::setWmiQuery(kWmiNs, kZonesQuery, answer);
    }
    // Empties both logs so that later checks see only the calls made after this point.
    static void forgetRefreshTraces() {
        sim::clearWmiLogs();
        sim::clearDeviceLogs();
    }
    // True once any logged WMI query since the last clear used the zones WQL.
    static bool zonesWereQueried() {
        const auto& log = sim::wmiQueryLog();
        return std::any_of(log.begin(), log.end(), [](const sim::WmiQueryCall& c) { return c.wql == kZonesQuery; });
    }
    // True once any device open since the last clear named PhysicalDrive0.
    static bool drivesWereRead() {
        const auto& log = sim::deviceOpenLog();
        return std::any_of(log.begin(), log.end(),
                           [](const sim::OpenCall& c) { return c.path == L"\\\\.\\PhysicalDrive0"; });
    }
    static plat::WindowHandle dialog() { return simulated_report::window(); }
    static plat::WindowHandle edit() { return simulated_report::edit(); }
    static std::wstring editText() { return simulated_report::text(); }
    // Sends straight to whatever report window simulated_report currently knows, with lParam 0,
    // and returns the procedure's result.
    static std::intptr_t send(std::uint32_t message, std::uintptr_t wParam = 0) {
        return plat::sendMessage(dialog(), message, wParam, 0);
    }
};

TEST_F(ReportWindowTest, OpeningCreatesTheTopmostWindowWithItsControlsAndAFreshReport) {
    openDialog(ReportMode::Temperature, kTempTitle);

    // Exactly one window of the report class exists after a single open.
    ASSERT_EQ(sim::windowsOfClass(kReportClass).size(), 1u);
    const plat::WindowHandle window = dialog();
    const sim::Window& dialog = *sim::window(window);
    EXPECT_EQ(dialog.title, kTempTitle);
    EXPECT_EQ(dialog.style, win::kWsCaption | win::kWsSysMenu);
    EXPECT_EQ(dialog.exStyle, win::kWsExTopmost);
    EXPECT_TRUE(dialog.topmost);
    EXPECT_TRUE(dialog.visible);
    EXPECT_EQ(dialog.parent, nullptr);
    // 540 by 440 is the outer size; the client area is smaller by the simulated frame.
    EXPECT_EQ(dialog.rect.width(), 540);
    EXPECT_EQ(dialog.rect.height(), 440);

    const auto edits = sim::windowsOfClass(L"EDIT");
    const auto buttons = sim::windowsOfClass(L"BUTTON");
    ASSERT_EQ(edits.size(), 1u);
    ASSERT_EQ(buttons.size(), 3u);
    // The only EDIT on the machine is the one that simulated_report reports.
    ASSERT_EQ(edits.front(), edit());
    // The simulated machine hands out increasing handles: the text box came first.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(edit()), reinterpret_cast<std::uintptr_t>(buttons.front()));

    const std::int32_t clientX = dialog.rect.left + kFrameLeft;
    const std::int32_t clientY = dialog.rect.top + kFrameTop;
    const sim::Window& edit = *sim::window(edits.front());
    EXPECT_EQ(edit.parent, window);
    EXPECT_EQ(edit.controlId, 0u);
    EXPECT_EQ(edit.style, win::kWsChild | win::kWsVisible | win::kWsVScroll | win::kEsMultiline | win::kEsReadOnly);
    EXPECT_EQ(edit.exStyle, win::kWsExClientEdge);
    // In client terms the edit spans (10,10) to (510,350), which is 500 by 340.
    EXPECT_EQ(edit.rect, (plat::Rect{clientX + 10, clientY + 10, clientX + 510, clientY + 350}));
    EXPECT_EQ(edit.font, g_font.get());

    // One row per button: its label, its left edge in client coordinates and its control id.
    // Command ids 201, 202 and 203 are the ones the later tests send for refresh, copy and close.
    const struct {
        const wchar_t* text;
        std::int32_t x;
        std::uintptr_t id;
    } expectedButtons[] = {{L"更新", 10, 201}, {L"コピー", 110, 202}, {L"閉じる", 420, 203}};
    // windowsOfClass must list the buttons in table order; each is 90 by 28 at client y 360.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const sim::Window& button = *sim::window(buttons[i]);
        EXPECT_EQ(button.title, expectedButtons[i].text);
        EXPECT_EQ(button.controlId, expectedButtons[i].id);
        EXPECT_EQ(button.parent, window);
        EXPECT_EQ(button.style, win::kWsChild | win::kWsVisible);
        EXPECT_EQ(button.exStyle, 0u);
        const std::int32_t left = clientX + expectedButtons[i].x;
        EXPECT_EQ(button.rect, (plat::Rect{left, clientY + 360, left + 90, clientY + 388}));
        EXPECT_EQ(button.font, nullptr) << "the buttons keep the system font";
    }

    // The first text was built after a full refresh, drives included.
    EXPECT_TRUE(zonesWereQueried());
    EXPECT_TRUE(drivesWereRead());
    // The shown text must equal a report built now, which holds only because nothing changed
    // between the open and this call.
    EXPECT_EQ(editText(), buildTempReport());
    // The zone set to 3232 tenths appears rounded to whole degrees as 50.
    EXPECT_NE(editText().find(L"  ACPI TZ00_0 : 50 ℃\r\n"), std::wstring::npos);
}

TEST_F(ReportWindowTest, OpeningAgainReusesTheWindowWithTheNewTitleAndReport) {
    openDialog(ReportMode::Temperature, kTempTitle);
    const plat::WindowHandle first = dialog();
    const plat::WindowHandle firstEdit = edit();
    // Taking the foreground away means the check on .foreground further down can only pass if the
    // second open brought the window forward.
    plat::setForegroundWindow(nullptr);

    // A different mode on the same window: the handles stay the same while the title and text
    // change.
    openDialog(ReportMode::Hardware, kSpecTitle);
    EXPECT_EQ(dialog(), first);
    EXPECT_EQ(edit(), firstEdit);
    EXPECT_EQ(sim::windowsOfClass(kReportClass).size(), 1u);
    EXPECT_EQ(sim::windowsOfClass(L"EDIT").size(), 1u);
    EXPECT_EQ(sim::window(first)->title, kSpecTitle);
    // rfind(x, 0) == 0 is a starts-with test: the report must begin with the hardware header.
    EXPECT_EQ(editText().rfind(L"PCスペック詳細\r\n\r\n", 0), 0u);
    EXPECT_EQ(editText(), buildSpecReport());
    EXPECT_TRUE(sim::window(first)->foreground);

    // The same mode again: rebuilt, with the moment of building as time stamp.
    openDialog(ReportMode::Temperature, kTempTitle);
    // The clock moves between two opens in the same mode, so the header's time stamp can only show
    // the new time if the second open rebuilt the text.
    sim::setLocalTime({2026, 2, 1, 10, 0, 0});
    openDialog(ReportMode::Temperature, kTempTitle);
    EXPECT_EQ(dialog(), first);
    EXPECT_EQ(editText().rfind(L"温度詳細  (2026/02/01 10:00:00)\r\n", 0), 0u);
}

// A number can no longer be taken for a mode; a mode made from one that is
// not the temperature detail's still shows the hardware report.
static_assert(!std::is_invocable_v<decltype(&openDialog), int, const std::wstring&>);

// Each value tried here, none of them 1, is cast to ReportMode and must give the hardware report,
// both when opened and after a refresh.
TEST_F(ReportWindowTest, ModesOtherThanOneShowTheHardwareReport) {
    for (int mode : {0, 2, 3, -1}) {
        SCOPED_TRACE(mode);
        openDialog(static_cast<ReportMode>(mode), L"title");
        EXPECT_EQ(editText().rfind(L"PCスペック詳細\r\n", 0), 0u);
        // The mode is kept for the refresh button.
        send(win::kWmCommand, command(201));
        EXPECT_EQ(editText().rfind(L"PCスペック詳細\r\n", 0), 0u);
    }
}

TEST_F(ReportWindowTest, RefreshRebuildsFromAFreshFullReading) {
    openDialog(ReportMode::Temperature, kTempTitle);
    // The zone now answers 70.05 °C; the text may only change by way of a refresh.
    setZoneTenthsKelvin(3432);  // 70.05 °C
    forgetRefreshTraces();

    // A handled WM_COMMAND returns 0, and the refresh must have queried both the zones and the
    // drives.
    EXPECT_EQ(send(win::kWmCommand, command(201)), 0);
    EXPECT_TRUE(zonesWereQueried());
    EXPECT_TRUE(drivesWereRead());
    EXPECT_NE(editText().find(L"  ACPI TZ00_0 : 70 ℃\r\n"), std::wstring::npos);
    // Refreshing leaves the caption as it was.
    EXPECT_EQ(sim::window(dialog())->title, kTempTitle);

    // Only the low word is the control id.
    forgetRefreshTraces();
    // A notification code in the high word must not stop the id 201 from being recognised.
    send(win::kWmCommand, command(201, 0x0300));
    EXPECT_TRUE(zonesWereQueried());
}

TEST_F(ReportWindowTest, CopyPutsTheTextAndOneZeroOnTheClipboard) {
    openDialog(ReportMode::Temperature, kTempTitle);
    const std::wstring shown = editText();
    // A non-empty text guards against an empty clipboard matching an empty edit.
    ASSERT_FALSE(shown.empty());

    EXPECT_EQ(send(win::kWmCommand, command(202)), 0);
    const auto copied = sim::clipboardText();
    ASSERT_TRUE(copied.has_value());
    // The clipboard must hold the shown characters followed by exactly one terminating zero.
    std::vector<wchar_t> expected(shown.begin(), shown.end());
    expected.push_back(L'\0');
    EXPECT_EQ(*copied, expected);
}

TEST_F(ReportWindowTest, RefreshLeavesASpunDownDiskAsleepShowingItsLastReading) {
    // The installed drive answers SMART and power-mode requests; its power mode says it is spun
    // down.
    fixtures::SimDrive disk;
    disk.busType = 11;
    disk.smart = fixtures::smartAnswer(fixtures::smartBlock({{194, 41, 20, 45}}));
    disk.powerMode = fixtures::powerModeAnswer(0x00);
    disk.install(0);
    // 37 stands in g_drives as the last reading and is what must still be shown afterwards.
    g_drives[0].temp = 37.0;

    openDialog(ReportMode::Temperature, kTempTitle);
    EXPECT_TRUE(drivesWereRead());
    int powerChecks = 0;
    // Every request sent to the drive during the open is checked: no SMART or property query, and
    // exactly one ATA pass-through for the power check.
    for (const sim::IoctlCall& call : sim::ioctlLog()) {
        // Neither SMART nor the temperature property: either would spin it up.
        EXPECT_NE(call.code, win::kSmartRcvDriveData);
        EXPECT_NE(call.code, win::kIoctlStorageQueryProperty);
        powerChecks += call.code == kIoctlAtaPassThrough ? 1 : 0;
    }
    EXPECT_EQ(powerChecks, 1);
    // The line keeps the 37 from g_drives, together with the model, bus and size that SetUp gave.
    EXPECT_NE(editText().find(L"  Drive0 Disk (SATA, 500 GB) : 37 ℃\r\n"), std::wstring::npos);

    // With the power mode changed, a refresh reads the drive again and the reading becomes 41.
    disk.powerMode = fixtures::powerModeAnswer(0xFF);  // spun up by someone else
    disk.install(0);
    send(win::kWmCommand, command(201));
    EXPECT_NE(editText().find(L"  Drive0 Disk (SATA, 500 GB) : 41 ℃\r\n"), std::wstring::npos);
}

TEST_F(ReportWindowTest, ADriveCannotForgeALineOfTheCopiedReport) {
    const std::wstring path = L"\\\\.\\PhysicalDrive0";
    // PhysicalDrive0 is added again with no answers except the property query set just below.
    sim::addDevice(path, sim::Device{});
    const std::vector<std::uint8_t> descriptor =
        fixtures::deviceDescriptor(11, "Disk\r\n  Drive7 Spare (SATA, 1 GB) : 20\t");
    sim::device(path)->ioctls[win::kIoctlStorageQueryProperty] = [descriptor](const std::vector<std::uint8_t>& in,
                                                                              std::uint32_t) {
        // The query whose first four bytes are all zero gets the descriptor; any other property
        // query fails.
        const bool deviceProperty = in.size() >= 4 && in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] == 0;
        return deviceProperty ? sim::IoctlAnswer{true, descriptor} : sim::IoctlAnswer{false, {}};
    };
    // Discovery builds g_drives from this descriptor, so the model contains the CR LF and the tab.
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);

    openDialog(ReportMode::Temperature, kTempTitle);
    EXPECT_EQ(send(win::kWmCommand, command(202)), 0);
    const auto copied = sim::clipboardText();
    ASSERT_TRUE(copied.has_value());
    // The clipboard vector is read up to its first zero.
    const std::wstring text(copied->data());
    const std::wstring storage = L"\r\n[ストレージ]\r\n";
    const std::size_t at = text.find(storage);
    ASSERT_NE(at, std::wstring::npos);
    // This finds the end of the first line after the storage heading.
    const std::size_t lineEnd = text.find(L"\r\n", at + storage.size());
    // One drive, one line: the device's own line break became blanks.
    EXPECT_EQ(text.substr(at + storage.size(), lineEnd - at - storage.size()),
              L"  Drive0 Disk    Drive7 Spare (SATA, 1 GB) : 20 (SATA, 0 GB) : -- ℃");
    // The storage section is closed by a blank line, as it would be with no forged text.
    EXPECT_EQ(text.substr(lineEnd, 4), L"\r\n\r\n");
    // No line in the copied text begins with the forged drive.
    EXPECT_EQ(text.find(L"\r\n  Drive7"), std::wstring::npos);
}

TEST_F(ReportWindowTest, CopyLeavesABusyClipboardAlone) {
    openDialog(ReportMode::Hardware, kSpecTitle);
    // While the clipboard cannot be opened, copy still returns 0, writes nothing and keeps the
    // window.
    sim::setClipboardBusy(true);
    EXPECT_EQ(send(win::kWmCommand, command(202)), 0);
    EXPECT_FALSE(sim::clipboardText().has_value());
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(ReportWindowTest, ClosingClearsTheHandlesAndLaterFillsDoNothing) {
    const struct {
        const char* what;
        std::uint32_t message;
        std::uintptr_t wParam;
    } ways[] = {{"閉じる", win::kWmCommand, command(203)}, {"title bar", win::kWmClose, 0}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        openDialog(ReportMode::Temperature, kTempTitle);
        const plat::WindowHandle closed = dialog();
        const plat::WindowHandle closedEdit = edit();

        // Both routes return 0 and destroy the dialog and its edit, and afterwards the stored
        // handle is null.
        EXPECT_EQ(send(way.message, way.wParam), 0);
        EXPECT_TRUE(sim::window(closed)->destroyed);
        EXPECT_TRUE(sim::window(closedEdit)->destroyed);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_FALSE(sim::quitPosted()) << "closing the report never ends the program";

        // 55 acts as a sentinel: any refresh that fillDialog started would overwrite g_gpuTemp.
        g_gpuTemp = 55.0;
        forgetRefreshTraces();
        // With no window, fillDialog must neither query nor read nor touch the readings.
        fillDialog();
        EXPECT_FALSE(zonesWereQueried());
        EXPECT_FALSE(drivesWereRead());
        EXPECT_EQ(g_gpuTemp, 55.0);

        // The next open makes a new window instead of reaching for the old one.
        openDialog(ReportMode::Hardware, kSpecTitle);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_NE(dialog(), closed);
        EXPECT_TRUE(sim::window(dialog())->visible);
        EXPECT_EQ(sim::window(dialog())->title, kSpecTitle);
        EXPECT_EQ(editText().rfind(L"PCスペック詳細\r\n", 0), 0u);
        // The window is closed so that the next iteration again starts with no report window.
        send(win::kWmClose);
    }
}

TEST_F(ReportWindowTest, OtherCommandIdsChangeNothing) {
    openDialog(ReportMode::Temperature, kTempTitle);
    const std::wstring shown = editText();
    // A rebuild would carry this time stamp, so an unchanged text proves that no command below
    // rebuilt it.
    sim::setLocalTime({2030, 6, 6, 6, 6, 6});  // a rebuild would show this
    // These are ids next to the three real ones, zero, the maximum, and 201 placed in the
    // notification word instead of the id word.
    for (std::uintptr_t wParam : {command(0), command(0, 0x0300), command(200), command(204), command(101),
                                  command(102), command(0, 201), command(0xFFFF)}) {
        SCOPED_TRACE(wParam);
        forgetRefreshTraces();
        EXPECT_EQ(send(win::kWmCommand, wParam), 0);
        EXPECT_FALSE(zonesWereQueried());
        EXPECT_EQ(editText(), shown);
        EXPECT_FALSE(sim::clipboardText().has_value());
        ASSERT_NE(dialog(), nullptr);
        EXPECT_FALSE(sim::window(dialog())->destroyed);
    }
}

TEST_F(ReportWindowTest, AFailedCreationLeavesNoWindowAndIsTriedAgain) {
    // The reset removes the fixture's class, so window creation fails and no window is left
    // behind.
    sim::reset();  // the report class is gone
    openDialog(ReportMode::Temperature, kTempTitle);
    EXPECT_TRUE(sim::windowsOfClass(kReportClass).empty());

    // After the class is registered again, the next open must create the window instead of keeping
    // some state from the failed one.
    plat::registerWindowClass(plat::WindowClass{kReportClass, 0, DialogProc, plat::currentModule(), nullptr, 0});
    openDialog(ReportMode::Temperature, kTempTitle);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(sim::window(dialog())->visible);
    EXPECT_TRUE(simulated_report::showsTemperatures());
}

TEST_F(ReportWindowTest, AClassStartUpCouldNotRegisterIsRegisteredWhenAReportIsAskedFor) {
    sim::reset();                // the class the fixture registered is gone
    // Counting is set so that the registration below fails, and failedCall names the API that was
    // made to fail.
    sim::startCounting({1, 1});  // and start-up's registration fails
    registerReportClass(plat::currentModule(), nullptr);
    ASSERT_NE(sim::failedCall(), nullptr);
    EXPECT_EQ(sim::failedCall()->name, "RegisterClassW");
    sim::stopCounting();

    // The report is still shown, so openDialog must register the class itself when start-up's
    // registration failed.
    openDialog(ReportMode::Temperature, kTempTitle);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(simulated_report::showsTemperatures());
}

TEST_F(ReportWindowTest, OtherMessagesGoToTheDefaultProcedure) {
    openDialog(ReportMode::Temperature, kTempTitle);
    // The default procedure of the simulated machine keeps a window's font.
    plat::UniqueFont font = plat::createFont(plat::FontSpec{L"Other", 12, 400, win::kDefaultCharset});
    // WM_SETFONT is not handled by the dialog, so it reaches the simulated default procedure,
    // which stores the font on the window.
    send(win::kWmSetFont, reinterpret_cast<std::uintptr_t>(font.get()));
    EXPECT_EQ(sim::window(dialog())->font, font.get());
}

}  // namespace
