/*
 * Builds the storage property requests as little-endian byte arrays and reads a temperature out of
 * the answer buffers. Each parser first checks that the device returned every byte it reads, and
 * answers kNoReading otherwise.
 */
#include "sensors/storage_temperature.h"

#include "platform/little_endian.h"
#include "sensors/readings.h"

namespace {

constexpr std::int32_t kLowestAccepted = -99;
constexpr std::int32_t kHighestAccepted = 199;
constexpr double kKelvinAtZeroCelsius = 273.15;

// STORAGE_PROTOCOL_SPECIFIC_DATA follows PropertyId and QueryType.
constexpr std::size_t kProtocolTypeAt = 8;
constexpr std::size_t kDataTypeAt = 12;
constexpr std::size_t kRequestValueAt = 16;
constexpr std::size_t kRequestSubValueAt = 20;
constexpr std::size_t kProtocolDataOffsetAt = 24;
constexpr std::size_t kProtocolDataLengthAt = 28;

}  // namespace

std::array<std::uint8_t, kPropertyQueryBytes> storagePropertyQuery(std::uint32_t propertyId) {
    std::array<std::uint8_t, kPropertyQueryBytes> query{};
    // PropertyId at byte 0 and QueryType at byte 4; the parameter byte and the padding stay zero.
    putLittleEndian<4>(query, 0, propertyId);
    putLittleEndian<4>(query, 4, kPropertyStandardQuery);
    return query;
}

double parseTemperatureDescriptor(const std::uint8_t* answer, std::size_t size) {
    // The first entry must lie wholly within the returned bytes: at least 24 + 16 = 40.
    if (answer == nullptr || size < kTemperatureInfoAt + kTemperatureInfoBytes) return kNoReading;
    if (readLittleEndian<std::uint16_t>(answer, kTemperatureInfoCountAt) == 0) return kNoReading;
    // Temperature is a signed 16-bit field, so 0xFFF6 reads as -10.
    const auto celsius =
        static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(answer, kTemperatureInfoAt + kTemperatureInfoTempAt));
    if (celsius < kLowestAccepted || celsius > kHighestAccepted) return kNoReading;
    return celsius;
}

std::array<std::uint8_t, kNvmeLogBufferBytes> nvmeHealthLogRequest() {
    std::array<std::uint8_t, kNvmeLogBufferBytes> buffer{};
    putLittleEndian<4>(buffer, 0, kStorageDeviceProtocolSpecificProperty);
    putLittleEndian<4>(buffer, 4, kPropertyStandardQuery);
    putLittleEndian<4>(buffer, kProtocolTypeAt, kProtocolTypeNvme);
    putLittleEndian<4>(buffer, kDataTypeAt, kNvmeDataTypeLogPage);
    putLittleEndian<4>(buffer, kRequestValueAt, kNvmeLogSmartHealth);
    putLittleEndian<4>(buffer, kRequestSubValueAt, 0);
    // Counted from byte 8, the page starts at byte 64, and 64 + 512 fills the 576-byte buffer
    // exactly.
    putLittleEndian<4>(buffer, kProtocolDataOffsetAt, kNvmeProtocolDataOffset);
    putLittleEndian<4>(buffer, kProtocolDataLengthAt, kNvmeLogPageBytes);
    return buffer;
}

double parseNvmeHealthLogTemperature(const std::uint8_t* buffer, std::size_t size) {
    // The composite temperature occupies bytes 65 and 66, so size must be at least 67.
    if (buffer == nullptr || size < kNvmeCompositeTempAt + 2) return kNoReading;
    const std::uint16_t kelvin = readLittleEndian<std::uint16_t>(buffer, kNvmeCompositeTempAt);
    if (kelvin == 0) return kNoReading;
    // For example, 310 K gives 36.85 °C.
    return kelvin - kKelvinAtZeroCelsius;
}
