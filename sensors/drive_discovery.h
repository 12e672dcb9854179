// Finding the physical drives: at start-up, and again whenever the hardware
// changes while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/devices.h"

// "NVMe", "SATA", ... or "Bus%d" for a bus type without a label of its own.
std::wstring busLabel(std::uint32_t busType);

// What the device description query answered, read from the bytes the device
// returned only. Each text is read as the product id is: from its offset (1 to
// 1023, within the returned bytes) to its NUL, controls blanked
// (plain_text.h), trailing blanks removed; empty without an offset.
struct DeviceDescription {
    std::uint32_t busType = 0;
    std::wstring model;   // product id
    std::wstring vendor;  // vendor id
    std::wstring serial;  // serial number
    friend bool operator==(const DeviceDescription&, const DeviceDescription&) = default;
};
DeviceDescription parseDeviceDescriptor(const std::uint8_t* bytes, std::size_t size);

// The device description query (StorageDeviceProperty) on an open handle; it
// needs no access right, and the port driver answers it without the drive.
// Nothing when the query fails.
std::optional<DeviceDescription> describeDevice(const plat::DeviceFile& file);

// Fills g_drives from "\\.\PhysicalDrive0" to 15, each with a first
// temperature, then fills missing temperatures once from the storage
// reliability counters (not asking for the drives that sleep). Records each
// drive's description as its identity.
void discoverDrives();

// The drive list is to be discovered again at the next drive pass: the
// program calls this when Windows announces a device change (WM_DEVICECHANGE).
// However many requests come before a pass, it discovers once, and any
// discovery (start-up's too) answers every request made before it.
void requestDriveRediscovery();
// Whether a rediscovery is waiting, without taking it.
bool driveRediscoveryRequested();
// Whether a rediscovery was requested since the last call; the request is
// taken with it.
bool takeDriveRediscoveryRequest();

// Whether the drive behind `file` is the one discovery recorded under
// `index`: its description answers as it did then (bus type, vendor, product
// id and serial number alike; a query that failed then must fail now). A
// drive discovery did not record (a list made by hand) is taken as it is.
bool isDiscoveredDrive(const plat::DeviceFile& file, std::int32_t index);

// Discovers the drives again, in place of g_drives, without the storage
// counters. A drive still there under its number with its recorded identity
// keeps what it showed by the drive pass's rules (a sleeping or silent disk
// its last reading); a new one, or another drive that took a number, starts
// afresh with a first temperature. Drives that say they sleep are added to
// `asleep`.
void rediscoverDrives(std::set<int>& asleep);

// Windows says the device is in a low-power state (GetDevicePowerState): a
// spun-down disk, a drive in runtime D3. Asking wakes nothing.
bool windowsSaysAsleep(const plat::DeviceFile& file);

// Forgets the recorded identities and any request. For tests.
void resetDriveDiscovery();
