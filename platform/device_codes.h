// The numbers the device seam (platform/devices.h) takes: access rights for
// opening a device file and the I/O control codes the drive sources send.
// The values are the platform's, checked against its headers by the
// Windows-side tests.
#pragma once

#include <cstdint>

namespace win {

// Device access.
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;

// Device I/O control codes.
constexpr std::uint32_t kIoctlStorageQueryProperty = 0x2D1400;
constexpr std::uint32_t kIoctlDiskGetLengthInfo = 0x7405C;
constexpr std::uint32_t kSmartRcvDriveData = 0x7C088;

}  // namespace win
