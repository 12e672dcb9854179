// The direct drive temperature queries of one open drive. Each answers a
// temperature in degrees Celsius or kNoReading.
#pragma once

#include <cstdint>

#include "platform/devices.h"

// ATA SMART attributes 194, then 190.
double smartTemp(const plat::DeviceFile& drive, std::uint8_t driveNumber);
// The storage device temperature property.
double storageTempProp22(const plat::DeviceFile& drive);
// NVMe: the temperature property, then the SMART / Health Information log.
double nvmeTemp(const plat::DeviceFile& drive);
// ATA CHECK POWER MODE: true only when the drive answers that it is spun down
// (standby); false when it is awake or cannot say.
bool driveSpunDown(const plat::DeviceFile& drive);
