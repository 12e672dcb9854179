// The cost of one timer tick's logic over the simulated machine: the sensor
// refresh, then the tray icon, tooltip and widget refresh. The machine has a
// GPU, three drives answering their I/O controls (NVMe health log, SMART,
// temperature property), two ACPI zones and a widget window, so every step of
// the tick does its full work; the platform calls cost only what the
// simulation costs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/shell_state.h"
#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "app/tray_refresh.h"
#include "presentation/widget_lines.h"
#include "sensors/drive_temps.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"
#include "sensors/wmi_access.h"
#include "tests/native/sensors_source_fixtures.h"
#include "tests/support/simulated_widget.h"
#include "tests/support/fresh_process.h"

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
// The storage temperature property answers; every other property query fails.
sim::IoctlHandler temperatureProperty(std::int16_t celsius) {
    return [celsius](const std::vector<std::uint8_t>& in, std::uint32_t) {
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
    nvme.ioctls[win::kIoctlStorageQueryProperty] = healthLogOnly(318);  // 44.85
    sim::addDevice(physicalDrivePath(0), nvme);

    sim::addDevice(physicalDrivePath(1), sim::Device{});
    sim::answerIoctl(physicalDrivePath(1), win::kSmartRcvDriveData, smartAnswer());

    sim::Device usb;  // no SMART: the property answers
    usb.ioctls[win::kIoctlStorageQueryProperty] = temperatureProperty(33);
    sim::addDevice(physicalDrivePath(2), usb);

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
        freshProcess();
        installZones();
        installGpu();
        installDrives();
        widgetInstalled_ = simulated_widget::install(1700, 40);
        refreshSensors(true);  // start-up's first reading
    }
    ~SimulatedDesktop() {
        simulated_widget::remove();
        freshProcess();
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
