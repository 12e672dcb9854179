// Whether the GPU sleeps, asked of the Plug and Play manager rather than of
// the GPU's management library. On a laptop with switchable graphics the
// discrete GPU powers off when idle; a temperature request through the
// library powers it up again, and one every second would keep it from ever
// sleeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Where a device sits on the PCI bus.
struct PciLocation {
    std::uint32_t bus = 0;
    std::uint32_t device = 0;
    std::uint32_t function = 0;
    friend bool operator==(const PciLocation&, const PciLocation&) = default;
};

// nvmlPciInfo_t as every version of the library lays it out: a bus id text of
// 16 bytes ("0000:01:00.0", domain:bus:device.function), then 32-bit domain,
// bus and device. Callers hand the library a zeroed buffer of this size,
// larger than any version's structure.
constexpr std::size_t kNvmlPciInfoBytes = 128;
constexpr std::size_t kNvmlPciBusIdBytes = 16;
constexpr std::size_t kNvmlPciBusAt = 20;
constexpr std::size_t kNvmlPciDeviceAt = 24;

// Bus and device from their fields; the function is the hexadecimal digit
// after the last '.' of the bus id text, read up to its NUL within its 16
// bytes (0 when the text gives none: a GPU's graphics function is 0). Nothing
// when the buffer ends before the device field.
std::optional<PciLocation> parseNvmlPciInfo(const std::uint8_t* info, std::size_t size);

// The instance id of the one present PCI device at `at`; nothing when there
// is none, or more than one (several PCI segments number their buses alike,
// and only the bus, device and function are compared), or the list cannot be
// had.
std::optional<std::wstring> pciDeviceAt(const PciLocation& at);

enum class DevicePower {
    On,         // D0
    Off,        // D1, D2 or D3: a request would wake it
    CannotSay,  // unspecified, unknown, or not returned
};

// CM_POWER_DATA: PD_Size, then PD_MostRecentPowerState, a DEVICE_POWER_STATE
// (1 is D0, 2 to 4 are D1 to D3), read from the `size` bytes returned only.
constexpr std::size_t kMostRecentPowerStateAt = 4;
DevicePower parsePowerData(const std::uint8_t* data, std::size_t size);

// The device's power state as the PnP manager last recorded it, asked now.
DevicePower devicePower(const std::wstring& instanceId);
