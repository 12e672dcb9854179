/*
 * Builds the benchmark machine by putting simulated sources straight into the sensor globals and
 * the platform simulation, then runs one first refresh so that fault() can confirm each source
 * answered. The constructor resets process state, then installs the zones (connecting WMI once
 * their namespaces and query exist), the GPU entry point, three drive devices with matching drive
 * records, the report's machine facts and finally the widget. The destructor removes the widget
 * and resets again. runTick repeats one tick's refresh, tray and widget update and paint over this
 * state.
 */
#include "bench/simulated_desktop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/shell_state.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "app/tray_refresh.h"
#include "app/widget_window.h"
#include "sensors/drive_temps.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"
#include "sensors/wmi_access.h"
#include "tests/native/sensors_source_fixtures.h"
#include "tests/support/fresh_process.h"
#include "tests/support/simulated_widget.h"

namespace {

// ---- The GPU: device 0 of the management library, at 62 degrees ------------
int s_gpuDevice;

// Writes 62 for any device and sensor and reports success with 0, so fault() can compare g_gpuTemp
// against exactly 62.
NvmlReturn gpuAt62(NvmlDevice, int, unsigned int* temp) {
    *temp = 62;
    return 0;
}

// As loadNvml leaves a library with one GPU; the refresh only reads through
// the temperature entry point.
void installGpu() {
    // Only the address of s_gpuDevice matters: it makes g_gpu non-null, as a found device would.
    g_gpu = &s_gpuDevice;
    g_gpuName = L"Simulated GPU";
    pNvmlDeviceGetTemperature = &gpuAt62;
}

// ---- Drives ------------------------------------------------------------------
// The storage temperature property answers; every other property query fails.
sim::IoctlHandler temperatureProperty(std::int16_t celsius) {
    return [celsius](const std::vector<std::uint8_t>& in, std::uint32_t) {
        // The property id is read from the query's first four bytes, so a shorter query cannot
        // name one and fails.
        if (in.size() < 4 || fixtures::read32(in, 0) != kStorageDeviceTemperatureProperty)
            return sim::IoctlAnswer{false, {}};
        return sim::IoctlAnswer{true, fixtures::temperatureDescriptor({celsius})};
    };
}

// An NVMe drive without the temperature property: only the health log
// answers, so the tick takes the longer of its two paths.
sim::IoctlHandler healthLogOnly(std::uint16_t kelvin) {
    return [kelvin](const std::vector<std::uint8_t>& in, std::uint32_t) {
        if (in.size() < 4 || fixtures::read32(in, 0) != kStorageDeviceProtocolSpecificProperty)
            return sim::IoctlAnswer{false, {}};
        return sim::IoctlAnswer{true, fixtures::nvmeHealthLogAnswer(kelvin)};
    };
}

// SMART READ DATA: attribute 194 at 38 and 190 at 36. The answer is laid
// out here rather than by fixtures::smartAnswer, whose vector insert trips
// GCC 12's array-bounds and overread warnings once inlined into an optimised
// build.
std::vector<std::uint8_t> smartAnswer() {
    const std::vector<std::uint8_t> block = fixtures::smartBlock({{194, 38}, {190, 36}});
    std::vector<std::uint8_t> answer(kSmartBlockOffset + block.size(), 0);
    // cBufferSize is stored low byte first, so a 512-byte block would give 0x00 then 0x02; every
    // other byte before kSmartBlockOffset stays zero.
    answer[0] = static_cast<std::uint8_t>(block.size() & 0xFF);  // cBufferSize
    answer[1] = static_cast<std::uint8_t>(block.size() >> 8);
    std::copy(block.begin(), block.end(), answer.begin() + kSmartBlockOffset);
    return answer;
}

DriveInfo driveRecord(int index, const wchar_t* bus) {
    DriveInfo d;
    d.index = index;
    d.model = L"Simulated drive " + std::to_wstring(index);
    d.bus = bus;
    d.sizeGB = 1000.0;
    return d;
}

void installDrives() {
    sim::Device nvme;
    // Device paths use the same indices, 0 to 2, as the drive records placed into g_drives below.
    nvme.ioctls[win::kIoctlStorageQueryProperty] = healthLogOnly(318);  // 44.85
    sim::addDevice(physicalDrivePath(0), nvme);

    // The SATA drive has no handler-map entry; its SMART answer is a fixed byte string registered
    // for the SMART receive control.
    sim::addDevice(physicalDrivePath(1), sim::Device{});
    sim::answerIoctl(physicalDrivePath(1), win::kSmartRcvDriveData, smartAnswer());

    sim::Device usb;  // no SMART: the property answers
    usb.ioctls[win::kIoctlStorageQueryProperty] = temperatureProperty(33);
    sim::addDevice(physicalDrivePath(2), usb);

    // The drive records are set directly rather than discovered, so bus, model and size are
    // exactly these.
    g_drives = {driveRecord(0, L"NVMe"), driveRecord(1, L"SATA"), driveRecord(2, L"USB")};
}

// ---- ACPI zones -------------------------------------------------------------
void installZones() {
    sim::WmiQueryAnswer zones;
    // CurrentTemperature is in tenths of a kelvin: 3132 is 313.2 K, about 40 °C, and 3232 is about
    // 50 °C.
    zones.objects = {
        {{L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ00_0")}, {L"CurrentTemperature", std::int32_t{3132}}},
        {{L"InstanceName", std::wstring(L"ACPI\\ThermalZone\\TZ01_0")}, {L"CurrentTemperature", std::int32_t{3232}}},
    };
    sim::addWmiNamespace(L"ROOT\\WMI", sim::WmiNamespace{});
    sim::addWmiNamespace(L"ROOT\\Microsoft\\Windows\\Storage", sim::WmiNamespace{});
    sim::setWmiQuery(L"ROOT\\WMI", L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature",
                     zones);
    connectWmi();
}

// ---- What the hardware report reads -----------------------------------------
void installMachineFacts() {
    const auto machine = [](const wchar_t* key, const wchar_t* name, const wchar_t* text) {
        sim::setRegistryString(plat::RegRoot::LocalMachine, key, name, text);
    };
    const wchar_t* const version = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const wchar_t* const bios = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
    machine(version, L"ProductName", L"Windows 10 Pro");
    machine(version, L"DisplayVersion", L"22H2");
    machine(version, L"CurrentBuild", L"19045");
    machine(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString",
            L"Simulated 8-Core Processor");
    machine(bios, L"SystemManufacturer", L"Simulated Maker");
    machine(bios, L"SystemProductName", L"Desktop 1");
    machine(bios, L"BaseBoardManufacturer", L"Simulated Boards");
    machine(bios, L"BaseBoardProduct", L"Board 2");
    machine(bios, L"BIOSVersion", L"3.10");
    machine(bios, L"BIOSReleaseDate", L"01/15/2025");
    sim::setComputerName(L"SIMULATED-PC");
    sim::setLogicalProcessorCount(16);
    // Eight core records: relationship 0, size 48.
    std::vector<std::uint8_t> cores(8 * 48, 0);
    // Byte 4 is the low byte of each record's size field; the relationship field at bytes 0 to 3
    // is left zero.
    for (std::size_t at = 0; at < cores.size(); at += 48) cores[at + 4] = 48;
    sim::setProcessorCoreRecords(cores);
    sim::setTotalPhysicalMemory(34359738368ull);  // 32 GiB
    sim::setAdapters(std::vector<plat::AdapterDesc>{{L"Simulated GPU", 0x10DE, 8589934592ull}});
}

}  // namespace

SimulatedDesktop::SimulatedDesktop() {
    // Runs before any installer writes to the globals or the simulation.
    freshProcess();
    installZones();
    installGpu();
    installDrives();
    installMachineFacts();
    widgetInstalled_ = simulated_widget::install(1700, 40);
    // The drive pass here gives every drive its first reading, which fault() requires.
    refreshSensors(true);  // start-up's first reading
}

SimulatedDesktop::~SimulatedDesktop() {
    simulated_widget::remove();
    freshProcess();
}

std::string SimulatedDesktop::fault() const {
    // Each check matches one installer: the GPU at 62, the two zone objects, a valid temperature
    // on all three drives, and the widget.
    if (g_gpu == nullptr || g_gpuTemp != 62.0) return "the GPU is not read";
    if (g_acpi.size() != 2) return "the ACPI zones are not read";
    for (const DriveInfo& d : g_drives) {
        if (!validTemp(d.temp)) return "a drive has no reading";
    }
    if (!widgetInstalled_) return "no widget window or tray entry";
    return {};
}

void runTick(bool drivePass) {
    refreshSensors(drivePass);
    updateTrayAndWidget();
    paintWidget(g_widget);
}
