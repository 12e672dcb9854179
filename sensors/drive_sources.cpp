#include "sensors/drive_sources.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/devices.h"
#include "sensors/ata_power_mode.h"
#include "sensors/readings.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"

namespace {

// Sends one request; the number of answer bytes the driver returned, or
// nothing when the request failed. Callers read only that many bytes of
// their zero-filled local buffer. `in` and `out` may be the same buffer.
template <std::size_t InSize, std::size_t OutSize>
std::optional<std::size_t> request(const plat::DeviceFile& drive, std::uint32_t code,
                                   const std::array<std::uint8_t, InSize>& in, std::array<std::uint8_t, OutSize>& out) {
    std::uint32_t returned = 0;
    if (!drive.ioctl(code, in.data(), static_cast<std::uint32_t>(InSize), out.data(),
                     static_cast<std::uint32_t>(OutSize), &returned)) {
        return std::nullopt;
    }
    return std::min<std::size_t>(returned, OutSize);
}

}  // namespace

double smartTemp(const plat::DeviceFile& drive, std::uint8_t driveNumber) {
    std::array<std::uint8_t, kSmartAnswerBytes> answer{};
    const auto got = request(drive, win::kSmartRcvDriveData, smartReadDataRequest(driveNumber), answer);
    if (!got || *got <= kSmartBlockOffset) return kNoReading;
    return parseSmartTemperature(answer.data() + kSmartBlockOffset, *got - kSmartBlockOffset);
}

double storageTempProp22(const plat::DeviceFile& drive) {
    std::array<std::uint8_t, kTemperatureAnswerBytes> answer{};
    const auto got = request(drive, win::kIoctlStorageQueryProperty,
                             storagePropertyQuery(kStorageDeviceTemperatureProperty), answer);
    if (!got) return kNoReading;
    return parseTemperatureDescriptor(answer.data(), *got);
}

double nvmeTemp(const plat::DeviceFile& drive) {
    const double property = storageTempProp22(drive);
    if (validTemp(property)) return property;

    // The request and its answer share one buffer.
    std::array<std::uint8_t, kNvmeLogBufferBytes> buffer = nvmeHealthLogRequest();
    const auto got = request(drive, win::kIoctlStorageQueryProperty, buffer, buffer);
    if (!got) return kNoReading;
    return parseNvmeHealthLogTemperature(buffer.data(), *got);
}

bool driveSpunDown(const plat::DeviceFile& drive) {
    // The request and its answer share one buffer.
    std::array<std::uint8_t, kAtaPassThroughBytes> buffer = checkPowerModeRequest();
    const auto got = request(drive, kIoctlAtaPassThrough, buffer, buffer);
    if (!got) return false;
    return parsePowerMode(buffer.data(), *got) == PowerMode::Standby;
}
