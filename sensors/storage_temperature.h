// The two storage property queries that carry a drive temperature: the device
// temperature property and the NVMe SMART / Health Information log page read
// through the protocol-specific property. Requests are built and answers read
// here without any device, byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// STORAGE_PROPERTY_ID values as the platform's headers number them; these are
// the ones the storage drivers answer. (22 and 20 name no property at all, so
// a driver turns such a query down; and byte 8 of the temperature descriptor
// is CriticalTemperature, the drive's own limit, not its current temperature,
// which stands in the first TemperatureInfo entry.)
constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
constexpr std::uint32_t kStorageDeviceTemperatureProperty = 52;
constexpr std::uint32_t kPropertyStandardQuery = 0;

// STORAGE_PROPERTY_QUERY: PropertyId, QueryType, one parameter byte, padding.
constexpr std::size_t kPropertyQueryBytes = 12;
std::array<std::uint8_t, kPropertyQueryBytes> storagePropertyQuery(std::uint32_t propertyId);

// STORAGE_TEMPERATURE_DATA_DESCRIPTOR: Version, Size, CriticalTemperature,
// WarningTemperature, InfoCount, reserved, then 16-byte
// STORAGE_TEMPERATURE_INFO entries (Index, Temperature, thresholds, flags).
// The answer buffer has room for the header and 30 entries: a drive that
// reports several sensors must not fail for want of space.
constexpr std::size_t kTemperatureAnswerBytes = 512;
constexpr std::size_t kTemperatureInfoCountAt = 12;
constexpr std::size_t kTemperatureInfoAt = 24;
constexpr std::size_t kTemperatureInfoBytes = 16;
constexpr std::size_t kTemperatureInfoTempAt = 2;

// The current temperature of the device (entry 0 stands for the whole
// device), in whole °C, when it is -99 to 199; else kNoReading. Nothing is
// taken from bytes beyond `size`, the count the device returned: with no
// entry, or an entry cut short, there is no reading.
double parseTemperatureDescriptor(const std::uint8_t* answer, std::size_t size);

// STORAGE_PROPERTY_QUERY for the protocol-specific property followed by
// STORAGE_PROTOCOL_SPECIFIC_DATA asking for NVMe log page 02h; request and
// answer share the buffer, and the page lands at 8 + ProtocolDataOffset = 64.
constexpr std::size_t kNvmeLogBufferBytes = 576;
constexpr std::uint32_t kProtocolTypeNvme = 3;
constexpr std::uint32_t kNvmeDataTypeLogPage = 2;
constexpr std::uint32_t kNvmeLogSmartHealth = 0x02;
constexpr std::uint32_t kNvmeProtocolDataOffset = 56;  // from the protocol-specific data at byte 8
constexpr std::uint32_t kNvmeLogPageBytes = 512;
constexpr std::size_t kNvmeLogPageAt = 8 + kNvmeProtocolDataOffset;
// Composite Temperature: bytes 1 and 2 of the page, kelvin.
constexpr std::size_t kNvmeCompositeTempAt = kNvmeLogPageAt + 1;

std::array<std::uint8_t, kNvmeLogBufferBytes> nvmeHealthLogRequest();

// The composite temperature in °C (kelvin - 273.15, unchecked: callers test
// the result); kNoReading for 0 K or when the device did not return both
// bytes (`size` is the count it returned).
double parseNvmeHealthLogTemperature(const std::uint8_t* buffer, std::size_t size);
