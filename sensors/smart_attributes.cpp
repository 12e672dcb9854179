#include "sensors/smart_attributes.h"

#include <algorithm>

#include "platform/little_endian.h"
#include "sensors/readings.h"

namespace {

// Offsets inside SENDCMDINPARAMS: cBufferSize, then the IDE registers, the
// drive number.
constexpr std::size_t kBufferSizeAt = 0;
constexpr std::size_t kFeaturesAt = 4;
constexpr std::size_t kSectorCountAt = 5;
constexpr std::size_t kSectorNumberAt = 6;
constexpr std::size_t kCylLowAt = 7;
constexpr std::size_t kCylHighAt = 8;
constexpr std::size_t kDriveHeadAt = 9;
constexpr std::size_t kCommandAt = 10;
constexpr std::size_t kDriveNumberAt = 12;

constexpr std::uint8_t kSmartReadData = 0xD0;
constexpr std::uint8_t kSmartCommand = 0xB0;
// The SMART signature the drive expects in the cylinder registers.
constexpr std::uint8_t kSmartCylLow = 0x4F;
constexpr std::uint8_t kSmartCylHigh = 0xC2;
// Master device, LBA bits set; the driver routes by bDriveNumber.
constexpr std::uint8_t kDriveHead = 0xA0;

// The block: a 2-byte revision, then 12-byte attribute entries.
constexpr std::size_t kFirstEntryAt = 2;
constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kRawLowByteAt = 5;
constexpr std::size_t kRawBytes = 6;

// A drive without a sensor still lists the attribute, with a raw value of all
// zeros; a real sensor at 0 °C still has its lowest and highest temperatures
// in the other raw bytes.
bool isPlaceholder(const std::uint8_t* entry) {
    for (std::size_t i = 0; i < kRawBytes; ++i) {
        if (entry[kRawLowByteAt + i] != 0) return false;
    }
    return true;
}

}  // namespace

std::array<std::uint8_t, kSmartRequestBytes> smartReadDataRequest(std::uint8_t driveNumber) {
    std::array<std::uint8_t, kSmartRequestBytes> request{};
    putLittleEndian<4>(request, kBufferSizeAt, kSmartBlockBytes);
    request[kFeaturesAt] = kSmartReadData;
    request[kSectorCountAt] = 0x01;
    request[kSectorNumberAt] = 0x01;
    request[kCylLowAt] = kSmartCylLow;
    request[kCylHighAt] = kSmartCylHigh;
    request[kDriveHeadAt] = kDriveHead;
    request[kCommandAt] = kSmartCommand;
    request[kDriveNumberAt] = driveNumber;
    return request;
}

double parseSmartTemperature(const std::uint8_t* block, std::size_t size) {
    if (block == nullptr) return kNoReading;
    const std::size_t usable = std::min(size, kSmartBlockBytes);
    double t194 = kNoReading;
    double t190 = kNoReading;
    for (std::size_t at = kFirstEntryAt; at + kEntryBytes <= usable; at += kEntryBytes) {
        const std::uint8_t id = block[at];
        if (id == 0) break;
        const double raw = isPlaceholder(block + at) ? kNoReading : block[at + kRawLowByteAt];
        if (id == kSmartAttrTemperature) {
            t194 = raw;
        } else if (id == kSmartAttrAirflowTemperature) {
            t190 = raw;
        }
    }
    if (validTemp(t194)) return t194;
    if (validTemp(t190)) return t190;
    return kNoReading;
}
