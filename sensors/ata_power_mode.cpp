#include "sensors/ata_power_mode.h"

#include "platform/little_endian.h"

namespace {

constexpr std::size_t kLengthAt = 0;
constexpr std::size_t kTimeOutValueAt = 12;
constexpr std::size_t kDataBufferOffsetAt = 24;

// Status register bits. A drive that carried the command out leaves BSY
// clear and DRDY set; a task file with ERR set, or one no drive wrote (all
// zeros, or the request echoed back: 0xE5 has the ERR bit), says nothing.
constexpr std::uint8_t kStatusError = 0x01;
constexpr std::uint8_t kStatusReady = 0x40;
constexpr std::uint8_t kStatusBusy = 0x80;

constexpr std::uint8_t kStandby = 0x00;
constexpr std::uint8_t kStandbyY = 0x01;
constexpr std::uint8_t kNvCacheSpunDown = 0x40;

}  // namespace

std::array<std::uint8_t, kAtaPassThroughBytes> checkPowerModeRequest() {
    std::array<std::uint8_t, kAtaPassThroughBytes> request{};
    putLittleEndian<2>(request, kLengthAt, kAtaPassThroughBytes);
    putLittleEndian<4>(request, kTimeOutValueAt, kPowerModeTimeoutSeconds);
    putLittleEndian<8>(request, kDataBufferOffsetAt, kAtaPassThroughBytes);
    request[kCurrentTaskFileAt + kTaskFileSectorCount] = kPowerModeNotAnswered;
    request[kCurrentTaskFileAt + kTaskFileCommand] = kAtaCheckPowerMode;
    return request;
}

PowerMode parsePowerMode(const std::uint8_t* answer, std::size_t size) {
    if (answer == nullptr || size < kAtaPassThroughBytes) return PowerMode::CannotSay;
    const std::uint8_t* taskFile = answer + kCurrentTaskFileAt;
    const std::uint8_t status = taskFile[kTaskFileCommand];
    if ((status & (kStatusError | kStatusBusy)) != 0 || (status & kStatusReady) == 0) return PowerMode::CannotSay;
    const std::uint8_t sectorCount = taskFile[kTaskFileSectorCount];
    if (sectorCount == kPowerModeNotAnswered) return PowerMode::CannotSay;
    switch (sectorCount) {
    case kStandby:
    case kStandbyY:
    case kNvCacheSpunDown: return PowerMode::Standby;
    default: return PowerMode::Awake;
    }
}
