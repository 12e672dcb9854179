/*
 * Links a GPU known to NVML to its Plug and Play device and reads that device's power state.
 * parseNvmlPciInfo turns the library's PCI info bytes into a PciLocation, pciDeviceAt finds the
 * single present PCI device there, and devicePower reads its CM_POWER_DATA through parsePowerData.
 * Both parsers read only within the size given, answering nothing or CannotSay on a short buffer.
 */
#include "sensors/gpu_power.h"

#include <vector>

#include "platform/little_endian.h"
#include "platform/pnp.h"

namespace {

constexpr std::uint32_t kPowerDeviceD0 = 1;
constexpr std::uint32_t kPowerDeviceD3 = 4;

// On PCI the device address holds the device number in its high word and the
// function in its low word.
PciLocation locationOf(const plat::PciDeviceNode& node) {
    // For example, address 0x00030001 gives device 3, function 1.
    return PciLocation{node.bus, node.address >> 16, node.address & 0xFFFF};
}

std::optional<std::uint32_t> hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::optional<PciLocation> parseNvmlPciInfo(const std::uint8_t* info, std::size_t size) {
    if (info == nullptr || size < kNvmlPciDeviceAt + 4) return std::nullopt;
    PciLocation at;
    at.bus = readLittleEndian<std::uint32_t>(info, kNvmlPciBusAt);
    at.device = readLittleEndian<std::uint32_t>(info, kNvmlPciDeviceAt);
    std::size_t end = 0;
    while (end < kNvmlPciBusIdBytes && info[end] != 0) ++end;
    // Scans back for the last '.', e.g. "0000:01:00.1": end 12, '.' at 10, so info[11] gives
    // function 1; a trailing '.' or a non-hex digit leaves 0.
    for (std::size_t i = end; i > 0; --i) {
        if (info[i - 1] != '.') continue;
        if (i < end) at.function = hexDigit(info[i]).value_or(0);
        break;
    }
    return at;
}

std::optional<std::wstring> pciDeviceAt(const PciLocation& at) {
    std::vector<plat::PciDeviceNode> devices;
    if (!plat::presentPciDevices(devices)) return std::nullopt;
    std::optional<std::wstring> found;
    for (const plat::PciDeviceNode& device : devices) {
        if (!(locationOf(device) == at)) continue;
        // A second match means the location is ambiguous.
        if (found) return std::nullopt;
        found = device.instanceId;
    }
    return found;
}

DevicePower parsePowerData(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kMostRecentPowerStateAt + 4) return DevicePower::CannotSay;
    const auto state = readLittleEndian<std::uint32_t>(data, kMostRecentPowerStateAt);
    if (state == kPowerDeviceD0) return DevicePower::On;
    // State 0 and any value above 4 fall through to CannotSay.
    if (state > kPowerDeviceD0 && state <= kPowerDeviceD3) return DevicePower::Off;
    return DevicePower::CannotSay;
}

DevicePower devicePower(const std::wstring& instanceId) {
    std::vector<std::uint8_t> data;
    if (!plat::devicePowerData(instanceId, data)) return DevicePower::CannotSay;
    return parsePowerData(data.data(), data.size());
}
