// The cost of one timer tick's logic over the simulated machine: the sensor
// refresh, then the tray icon, tooltip and widget refresh. The machine has a
// GPU, three drives answering their I/O controls, two ACPI zones and a
// widget window, so every step of the tick does its full work; the platform
// calls cost only what the simulation costs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/shell_state.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "presentation/tray_refresh.h"
#include "presentation/widget_lines.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/wmi_access.h"
#include "tests/support/simulated_widget.h"

namespace {

// ---- The GPU: device 0 of the management library, at 62 degrees ------------
int s_gpuDevice;

NvmlReturn gpuAt62(NvmlDevice, int, unsigned int* temp) {
    *temp = 62;
    return 0;
}

// As loadNvml leaves a library with one GPU; the refresh only reads through
// the temperature entry point.
void installGpu() {
    g_gpu = &s_gpuDevice;
    g_gpuName = L"Simulated GPU";
    pNvmlDeviceGetTemperature = &gpuAt62;
}

// ---- Drives ------------------------------------------------------------------
constexpr std::uint32_t kTemperatureProperty = 22;

std::wstring drivePath(int n) { return L"\\\\.\\PhysicalDrive" + std::to_wstring(n); }

// The storage temperature property: a signed 16-bit value at byte 8.
sim::IoctlHandler temperatureProperty(std::int16_t celsius) {
    return [celsius](const std::vector<std::uint8_t>& in, std::uint32_t) {
        std::uint32_t property = 0;
        if (in.size() >= 4) std::memcpy(&property, in.data(), 4);
        if (property != kTemperatureProperty) return sim::IoctlAnswer{false, {}};
        std::vector<std::uint8_t> out(64, 0);
        out[8] = static_cast<std::uint8_t>(celsius & 0xFF);
        out[9] = static_cast<std::uint8_t>((celsius >> 8) & 0xFF);
        return sim::IoctlAnswer{true, out};
    };
}

// SMART READ DATA: the 512-byte block at byte 16, attribute 194 at 38 and
// 190 at 36.
std::vector<std::uint8_t> smartAnswer() {
    std::vector<std::uint8_t> out(16 + 512, 0);
    const std::size_t table = 16 + 2;
    out[table + 0] = 194;
    out[table + 5] = 38;
    out[table + 12 + 0] = 190;
    out[table + 12 + 5] = 36;
    return out;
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
    nvme.ioctls[win::kIoctlStorageQueryProperty] = temperatureProperty(41);
    sim::addDevice(drivePath(0), nvme);

    sim::addDevice(drivePath(1), sim::Device{});
    sim::answerIoctl(drivePath(1), win::kSmartRcvDriveData, smartAnswer());

    sim::Device usb;  // no SMART: the property answers
    usb.ioctls[win::kIoctlStorageQueryProperty] = temperatureProperty(33);
    sim::addDevice(drivePath(2), usb);

    g_drives = {driveRecord(0, L"NVMe"), driveRecord(1, L"SATA"), driveRecord(2, L"USB")};
}

// ---- ACPI zones -------------------------------------------------------------
void installZones() {
    sim::WmiQueryAnswer zones;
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

// The whole machine for one benchmark run, torn down again afterwards.
class SimulatedDesktop {
public:
    SimulatedDesktop() {
        sim::reset();
        resetSensorState();
        resetShellState();
        resetNvmlState();
        installZones();
        installGpu();
        installDrives();
        widgetInstalled_ = simulated_widget::install(1700, 40);
        refreshSensors(true);  // start-up's first reading
    }
    ~SimulatedDesktop() {
        simulated_widget::remove();
        releaseWmi();
        resetNvmlState();
        resetSensorState();
        sim::reset();
    }
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    // Empty when every source answers as the machine was built to.
    std::string fault() const {
        if (g_gpu == nullptr || g_gpuTemp != 62.0) return "the GPU is not read";
        if (g_acpi.size() != 2) return "the ACPI zones are not read";
        for (const DriveInfo& d : g_drives) {
            if (!validTemp(d.temp)) return "a drive has no reading";
        }
        if (!widgetInstalled_) return "no widget window or tray entry";
        return {};
    }

private:
    bool widgetInstalled_ = false;
};

void runTicks(benchmark::State& state, bool drivePass) {
    SimulatedDesktop desktop;
    if (const std::string fault = desktop.fault(); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    for (auto _ : state) {
        refreshSensors(drivePass);
        updateTrayAndWidget();
    }
    state.counters["lines"] = static_cast<double>(widgetLines().size());
}

// Every fifth tick: GPU, zones and the three drives.
void BM_TickWithDrivePass(benchmark::State& state) { runTicks(state, true); }
// The other four ticks: GPU and zones only.
void BM_TickWithoutDrivePass(benchmark::State& state) { runTicks(state, false); }

BENCHMARK(BM_TickWithDrivePass);
BENCHMARK(BM_TickWithoutDrivePass);

}  // namespace
