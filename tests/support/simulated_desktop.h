// A desktop PC on the simulated machine with every source the program reads:
// a GPU behind a management library, two ACPI zones, an NVMe drive (health
// log only), a SATA drive (SMART, awake), a USB drive known only to the
// storage counters, a RAID volume that tells no temperature at all (so every
// drive pass looks at the storage counters), the machine facts of the
// hardware report, and the user's stored settings. Every source answers one value, so a test can tell
// a reading from a wrong one: what the program shows must be that value or
// nothing.
//
// The library's exports count themselves with the machine's calls, so a
// test that fails the k-th call fails them too.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/acpi_zones.h"
#include "sensors/drive_temps.h"
#include "sensors/nvml_gpu.h"
#include "sensors/readings.h"
#include "sensors/storage_counters.h"
#include "tests/native/sensors_source_fixtures.h"

namespace simulated_desktop {

// ---- What the sources say ----------------------------------------------------
inline constexpr unsigned int kGpuCelsius = 50;
inline constexpr char kGpuName[] = "Simulated GPU";

struct Zone {
    const wchar_t* instanceName;
    std::int32_t tenthsKelvin;
    const wchar_t* shownAs;  // the name the program gives it
};
inline const Zone kZones[] = {
    {L"ACPI\\ThermalZone\\TZ00_0", 3132, L"ACPI TZ00_0"},  // 40.05
    {L"ACPI\\ThermalZone\\TZ01_0", 3232, L"ACPI TZ01_0"},  // 50.05
};
// A zone whose name could not be read keeps the default, twice.
inline constexpr wchar_t kUnnamedZone[] = L"ACPI ACPI";

inline constexpr std::int32_t kNvmeDrive = 0;
inline constexpr std::int32_t kSataDrive = 1;
inline constexpr std::int32_t kUsbDrive = 2;
inline constexpr std::int32_t kRaidDrive = 3;
inline constexpr std::uint16_t kNvmeKelvin = 318;  // 44.85
inline constexpr std::uint8_t kSataCelsius = 38;
// The storage counters know the NVMe and the USB drive.
inline constexpr std::int32_t kNvmeCounterCelsius = 45;
inline constexpr std::int32_t kUsbCounterCelsius = 31;

// Stored settings, each unlike its default.
inline constexpr std::uint32_t kStoredTopMost = 0;
inline constexpr std::uint32_t kStoredShowWidget = 1;
inline constexpr std::int32_t kStoredX = 300;
inline constexpr std::int32_t kStoredY = 200;

// The drive that may take the SATA drive's number when that one is unplugged.
inline constexpr wchar_t kReplacementModel[] = L"Simulated SATA SSD";
inline constexpr std::uint8_t kReplacementCelsius = 33;

// Every temperature a drive may show: its direct reading or its counter,
// under the number and the name of the drive it came from.
// A drive whose description could not be read (no model) may be either of
// the drives that had its number.
inline std::set<double> driveTemperatures(std::int32_t index, const std::wstring& model) {
    if (index == kSataDrive && model == kReplacementModel) return {kReplacementCelsius};
    if (index == kSataDrive && model.empty()) return {kSataCelsius, kReplacementCelsius};
    switch (index) {
    case kNvmeDrive: return {kNvmeKelvin - 273.15, kNvmeCounterCelsius};
    case kSataDrive: return {kSataCelsius};
    case kUsbDrive: return {kUsbCounterCelsius};
    default: return {};
    }
}

inline const wchar_t* const kZonesQuery = L"SELECT InstanceName, CurrentTemperature FROM MSAcpi_ThermalZoneTemperature";
inline const wchar_t* const kDisksQuery = L"SELECT DeviceId, ObjectId FROM MSFT_PhysicalDisk";
inline const wchar_t* const kRootWmi = L"ROOT\\WMI";
inline const wchar_t* const kStorageNamespace = L"ROOT\\Microsoft\\Windows\\Storage";

// ---- The GPU's management library -----------------------------------------------
// What the library's GPU does; tests may change it between ticks.
struct GpuBehaviour {
    unsigned int celsius = kGpuCelsius;
    int failEveryNthRead = 0;  // 0: never
    int reads = 0;
    int shutdowns = 0;
    // Fallen off the bus (a driver reset): reads answer GPU_IS_LOST and the
    // library cannot be initialised while it lasts; afterwards only a handle
    // taken after a new initialisation reads.
    bool lost = false;
    int inits = 0;  // successful ones: each makes the handles before it stale
};
inline GpuBehaviour g_gpuBehaviour;
inline int g_gpuDevices[2];
inline constexpr NvmlReturn kNvmlErrorUnknown = 999;
inline constexpr NvmlReturn kNvmlErrorInvalidArgument = 2;

// Where the GPU sits on the PCI bus, and its Plug and Play device there.
inline constexpr std::uint32_t kGpuBus = 1;
inline constexpr wchar_t kGpuPnpId[] = L"PCI\\VEN_10DE&DEV_2504&SUBSYS_38811462&REV_A1\\4&2A8F4D1C&0&0008";
inline constexpr std::uint32_t kD0 = 1;
inline constexpr std::uint32_t kD3 = 4;

inline NvmlDevice currentGpuHandle() { return &g_gpuDevices[g_gpuBehaviour.inits % 2]; }

inline NvmlReturn gpuInit() {
    if (sim::callFails("nvmlInit_v2")) return kNvmlErrorUnknown;
    if (g_gpuBehaviour.lost) return kNvmlErrorDriverNotLoaded;
    ++g_gpuBehaviour.inits;
    return 0;
}
inline NvmlReturn gpuShutdown() {
    ++g_gpuBehaviour.shutdowns;
    return sim::callFails("nvmlShutdown") ? kNvmlErrorUnknown : 0;
}
inline NvmlReturn gpuCount(unsigned int* count) {
    if (sim::callFails("nvmlDeviceGetCount_v2")) return kNvmlErrorUnknown;
    *count = 1;
    return 0;
}
inline NvmlReturn gpuHandle(unsigned int index, NvmlDevice* device) {
    if (sim::callFails("nvmlDeviceGetHandleByIndex_v2") || index != 0) return kNvmlErrorUnknown;
    *device = currentGpuHandle();
    return 0;
}
inline NvmlReturn gpuTemperature(NvmlDevice device, int sensor, unsigned int* celsius) {
    if (sim::callFails("nvmlDeviceGetTemperature") || sensor != 0) return kNvmlErrorUnknown;
    GpuBehaviour& gpu = g_gpuBehaviour;
    if (gpu.lost) return kNvmlErrorGpuIsLost;
    if (device != currentGpuHandle()) return kNvmlErrorInvalidArgument;
    ++gpu.reads;
    if (gpu.failEveryNthRead != 0 && gpu.reads % gpu.failEveryNthRead == 0) return kNvmlErrorUnknown;
    *celsius = gpu.celsius;
    return 0;
}
inline NvmlReturn gpuName(NvmlDevice device, char* name, unsigned int length) {
    if (sim::callFails("nvmlDeviceGetName") || device != currentGpuHandle() || length < sizeof kGpuName)
        return kNvmlErrorUnknown;
    std::memcpy(name, kGpuName, sizeof kGpuName);
    return 0;
}
inline NvmlReturn gpuPciInfo(NvmlDevice device, void* info) {
    if (sim::callFails("nvmlDeviceGetPciInfo_v3") || device != currentGpuHandle()) return kNvmlErrorUnknown;
    const std::vector<std::uint8_t> bytes = fixtures::nvmlPciInfo(kGpuBus, 0, "0000:01:00.0", "00000000:01:00.0");
    std::memcpy(info, bytes.data(), bytes.size());
    return 0;
}

// The GPU's device as the PnP manager records it: D0 or D3.
inline void setGpuPowerState(std::uint32_t state) {
    sim::pciDevice(kGpuPnpId)->powerData = fixtures::cmPowerData(state);
}

inline void installGpu() {
    g_gpuBehaviour = GpuBehaviour();
    sim::Library nvml;
    nvml.exports = {
        {"nvmlInit_v2", reinterpret_cast<void*>(&gpuInit)},
        {"nvmlShutdown", reinterpret_cast<void*>(&gpuShutdown)},
        {"nvmlDeviceGetCount_v2", reinterpret_cast<void*>(&gpuCount)},
        {"nvmlDeviceGetHandleByIndex_v2", reinterpret_cast<void*>(&gpuHandle)},
        {"nvmlDeviceGetTemperature", reinterpret_cast<void*>(&gpuTemperature)},
        {"nvmlDeviceGetName", reinterpret_cast<void*>(&gpuName)},
        {"nvmlDeviceGetPciInfo_v3", reinterpret_cast<void*>(&gpuPciInfo)},
    };
    sim::addLibrary(L"C:\\Windows\\system32\\nvml.dll", nvml);
    sim::addPciDevice({L"PCI\\VEN_8086&DEV_A70D\\3&11583659&0&08", 0, 0x00010000, fixtures::cmPowerData(kD0)});
    sim::addPciDevice({kGpuPnpId, kGpuBus, 0, fixtures::cmPowerData(kD0)});
}

// ---- ACPI zones and the storage counters -------------------------------------------
inline sim::WmiObjectData zoneObject(const wchar_t* instanceName, std::int32_t tenthsKelvin) {
    return {{L"InstanceName", std::wstring(instanceName)}, {L"CurrentTemperature", tenthsKelvin}};
}

inline sim::WmiQueryAnswer zonesAnswer() {
    sim::WmiQueryAnswer answer;
    for (const Zone& zone : kZones) answer.objects.push_back(zoneObject(zone.instanceName, zone.tenthsKelvin));
    return answer;
}

inline std::wstring diskObjectId(std::int32_t index) { return L"{disk-" + std::to_wstring(index) + L"}"; }

// One disk of MSFT_PhysicalDisk and its reliability counter.
inline void setStorageCounter(std::int32_t index, sim::WmiValue temperature) {
    sim::WmiQueryAnswer counter;
    counter.objects = {{{L"Temperature", std::move(temperature)}}};
    sim::setWmiQuery(kStorageNamespace, reliabilityCounterQuery(diskObjectId(index)), counter);
}

inline sim::WmiQueryAnswer disksAnswer(const std::vector<std::int32_t>& indexes) {
    sim::WmiQueryAnswer disks;
    for (const std::int32_t index : indexes)
        disks.objects.push_back({{L"DeviceId", std::to_wstring(index)}, {L"ObjectId", diskObjectId(index)}});
    return disks;
}

inline void installWmi() {
    sim::addWmiNamespace(kRootWmi, {});
    sim::addWmiNamespace(kStorageNamespace, {});
    sim::setWmiQuery(kRootWmi, kZonesQuery, zonesAnswer());
    sim::setWmiQuery(kStorageNamespace, kDisksQuery, disksAnswer({kNvmeDrive, kUsbDrive}));
    setStorageCounter(kNvmeDrive, kNvmeCounterCelsius);
    setStorageCounter(kUsbDrive, kUsbCounterCelsius);
}

// ---- Drives -------------------------------------------------------------------
inline constexpr std::uint32_t kBusSata = 11;
inline constexpr std::uint32_t kBusUsb = 7;
inline constexpr std::uint32_t kBusRaid = 8;
inline constexpr std::uint8_t kAwake = 0xFF;  // CHECK POWER MODE: active or idle

inline std::vector<std::uint8_t> smartAnswerAt(std::uint8_t celsius) {
    return fixtures::smartAnswer(fixtures::smartBlock({{194, celsius, 20, 55}, {190, celsius}}));
}

// The device description names the model, as drivers answer it; the other
// property queries answer as before.
inline void describeAs(std::int32_t index, std::uint32_t busType, const std::string& model) {
    sim::Device& device = *sim::device(physicalDrivePath(index));
    const sim::IoctlHandler others = device.ioctls[win::kIoctlStorageQueryProperty];
    device.ioctls[win::kIoctlStorageQueryProperty] = [=](const std::vector<std::uint8_t>& in, std::uint32_t outSize) {
        if (in.size() >= 4 && fixtures::read32(in, 0) == 0)
            return sim::IoctlAnswer{true, fixtures::deviceDescriptor(busType, model)};
        return others(in, outSize);
    };
}

inline void installDrives() {
    fixtures::SimDrive nvme;
    nvme.busType = kBusTypeNvme;
    nvme.healthLog = fixtures::nvmeHealthLogAnswer(kNvmeKelvin);
    nvme.install(kNvmeDrive);

    fixtures::SimDrive sata;
    sata.busType = kBusSata;
    sata.smart = smartAnswerAt(kSataCelsius);
    sata.powerMode = fixtures::powerModeAnswer(kAwake);
    sata.install(kSataDrive);

    fixtures::SimDrive usb;  // no direct temperature at all
    usb.busType = kBusUsb;
    usb.install(kUsbDrive);

    fixtures::SimDrive raid;  // no temperature anywhere
    raid.busType = kBusRaid;
    raid.install(kRaidDrive);

    describeAs(kNvmeDrive, kBusTypeNvme, "Simulated NVMe SSD");
    describeAs(kSataDrive, kBusSata, "Simulated SATA HDD");
    describeAs(kUsbDrive, kBusUsb, "Simulated USB disk");
    describeAs(kRaidDrive, kBusRaid, "Simulated RAID volume");
    for (const std::int32_t index : {kNvmeDrive, kSataDrive, kUsbDrive, kRaidDrive}) {
        std::vector<std::uint8_t> length(8, 0);
        fixtures::put32(length, 0, 0xD1C0A000u);  // 500107862016 bytes: 500.1 GB
        fixtures::put32(length, 4, 0x74u);
        sim::answerIoctl(physicalDrivePath(index), win::kIoctlDiskGetLengthInfo, length);
    }
}

// The SATA drive is unplugged and another drive takes its number.
inline void replaceSataDrive() {
    sim::removeDevice(physicalDrivePath(kSataDrive));
    fixtures::SimDrive ssd;
    ssd.busType = kBusSata;
    ssd.model = "Simulated SATA SSD";
    ssd.serial = "SIM0001";
    ssd.smart = smartAnswerAt(kReplacementCelsius);
    ssd.powerMode = fixtures::powerModeAnswer(kAwake);
    ssd.install(kSataDrive);
}

// ---- The machine facts of the hardware report, and the settings ---------------
inline void installMachineFacts() {
    using plat::RegRoot;
    const wchar_t* const version = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    sim::setRegistryString(RegRoot::LocalMachine, version, L"ProductName", L"Windows 10 Pro");
    sim::setRegistryString(RegRoot::LocalMachine, version, L"DisplayVersion", L"22H2");
    sim::setRegistryString(RegRoot::LocalMachine, version, L"CurrentBuild", L"19045");
    sim::setRegistryString(RegRoot::LocalMachine, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                           L"ProcessorNameString", L"Simulated CPU @ 3.60GHz");
    const wchar_t* const bios = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"SystemManufacturer", L"Maker");
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"SystemProductName", L"Desk 1");
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"BaseBoardManufacturer", L"Board Maker");
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"BaseBoardProduct", L"B1");
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"BIOSVersion", L"1.02");
    sim::setRegistryString(RegRoot::LocalMachine, bios, L"BIOSReleaseDate", L"01/02/2025");
    // Four core records of 48 bytes: relationship 0, size 48.
    std::vector<std::uint8_t> cores(4 * 48, 0);
    for (std::size_t at = 0; at < cores.size(); at += 48) fixtures::put32(cores, at + 4, 48);
    sim::setProcessorCoreRecords(cores);
    sim::setAdapters(std::vector<plat::AdapterDesc>{{L"Simulated GPU", 0x10DE, 8ull << 30}});
}

inline void storeSettings() {
    using plat::RegRoot;
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, kStoredTopMost);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget, kStoredShowWidget);
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingX, static_cast<std::uint32_t>(kStoredX));
    sim::setRegistryDword(RegRoot::CurrentUser, kSettingsKey, kSettingY, static_cast<std::uint32_t>(kStoredY));
}

// The whole desktop, on a machine just reset.
inline void install() {
    installGpu();
    installWmi();
    installDrives();
    installMachineFacts();
    storeSettings();
}

// ---- What the program may show ----------------------------------------------------
inline std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline bool isZoneReading(const NamedTemp& zone) {
    for (const Zone& z : kZones) {
        if (zone.temp == acpiCelsius(z.tenthsKelvin) && (zone.name == z.shownAs || zone.name == kUnnamedZone))
            return true;
    }
    return false;
}

// Empty when every reading the program holds is what its source says, or,
// where `missingAllowed`, no reading; else the first that is not. Without
// `missingAllowed`, every source must have been read: the GPU, both zones and
// every drive that tells a temperature.
inline std::string wrongReading(bool missingAllowed) {
    const auto shown = [](const char* what, double temp) {
        return what + std::string(" reads ") + std::to_string(temp);
    };
    if (g_gpuTemp != kGpuCelsius && !(missingAllowed && g_gpuTemp == kNoReading)) return shown("GPU", g_gpuTemp);
    for (const NamedTemp& zone : g_acpi)
        if (!isZoneReading(zone)) return shown(("zone " + narrow(zone.name)).c_str(), zone.temp);
    if (!missingAllowed && g_acpi.size() != std::size(kZones)) return std::to_string(g_acpi.size()) + " zones read";
    for (const DriveInfo& drive : g_drives) {
        const std::set<double> told = driveTemperatures(drive.index, drive.model);
        const bool missingOk = missingAllowed || told.empty();
        if (told.count(drive.temp) == 0 && !(missingOk && drive.temp == kNoReading))
            return shown(("drive " + std::to_string(drive.index)).c_str(), drive.temp);
    }
    return {};
}

}  // namespace simulated_desktop
