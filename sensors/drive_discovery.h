// Finding the physical drives once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "NVMe", "SATA", ... or "Bus%d" for a bus type without a label of its own.
std::wstring busLabel(std::uint32_t busType);

// What the device description query answered, read from the bytes the device
// returned only.
struct DeviceDescription {
    std::uint32_t busType = 0;
    std::wstring model;  // product id, controls blanked (plain_text.h), trailing blanks removed
};
DeviceDescription parseDeviceDescriptor(const std::uint8_t* bytes, std::size_t size);

// Fills g_drives from "\\.\PhysicalDrive0" to 15, each with a first
// temperature, then fills missing temperatures once from the storage
// reliability counters.
void discoverDrives();

// A disk came or went: the drives are to be discovered again. A discovery
// answers every request made before it.
void requestDriveRediscovery();
bool driveRediscoveryRequested();
