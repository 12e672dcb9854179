// Device answers as drives really give them: SMART data blocks, temperature
// descriptors and NVMe health log pages, and a simulated drive that answers
// each query with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_temps.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"

namespace fixtures {

inline void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes.at(at + i)) << (8 * i);
    return value;
}

// One SMART attribute: id and the lowest raw byte, with the other raw bytes
// as temperature attributes carry them (lowest and highest seen).
struct SmartAttr {
    std::uint8_t id = 0;
    std::uint8_t raw = 0;
    std::uint8_t rawMin = 0;
    std::uint8_t rawMax = 0;
};

// A 512-byte SMART data block: revision 0x0010, the attributes in 12-byte
// entries from offset 2 (flags 0x0032, current and worst 100), then zeros
// (an id of 0 ends the table).
inline std::vector<std::uint8_t> smartBlock(const std::vector<SmartAttr>& attrs) {
    std::vector<std::uint8_t> block(kSmartBlockBytes, 0);
    put16(block, 0, 0x0010);
    std::size_t at = 2;
    for (const SmartAttr& a : attrs) {
        block.at(at) = a.id;
        put16(block, at + 1, 0x0032);
        block.at(at + 3) = 100;
        block.at(at + 4) = 100;
        block.at(at + 5) = a.raw;
        block.at(at + 7) = a.rawMin;
        block.at(at + 9) = a.rawMax;
        at += 12;
    }
    // Offline data collection status after the table, where a table of up
    // to 30 entries leaves room for it.
    if (at <= 362) block[362] = 0x82;
    return block;
}

// SENDCMDOUTPARAMS: cBufferSize 512, the driver status (all zero), the block.
inline std::vector<std::uint8_t> smartAnswer(const std::vector<std::uint8_t>& block) {
    // Sized once and filled in place: GCC 12 mistakes a growing insert here
    // for an overread in optimised builds.
    std::vector<std::uint8_t> answer(kSmartBlockOffset + block.size(), 0);
    put32(answer, 0, static_cast<std::uint32_t>(block.size()));
    for (std::size_t i = 0; i < block.size(); ++i) answer[kSmartBlockOffset + i] = block[i];
    return answer;
}

// STORAGE_TEMPERATURE_DATA_DESCRIPTOR with one STORAGE_TEMPERATURE_INFO per
// temperature (entry 0: the device as a whole), limits 84 and 75 °C.
inline std::vector<std::uint8_t> temperatureDescriptor(const std::vector<std::int16_t>& temps,
                                                       std::int16_t critical = 84, std::int16_t warning = 75) {
    std::vector<std::uint8_t> bytes(kTemperatureInfoAt + kTemperatureInfoBytes * temps.size(), 0);
    put32(bytes, 0, 40);  // Version: sizeof the descriptor with one entry
    put32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    put16(bytes, 8, static_cast<std::uint16_t>(critical));
    put16(bytes, 10, static_cast<std::uint16_t>(warning));
    put16(bytes, kTemperatureInfoCountAt, static_cast<std::uint16_t>(temps.size()));
    for (std::size_t i = 0; i < temps.size(); ++i) {
        const std::size_t at = kTemperatureInfoAt + kTemperatureInfoBytes * i;
        put16(bytes, at, static_cast<std::uint16_t>(i));
        put16(bytes, at + 2, static_cast<std::uint16_t>(temps[i]));
        put16(bytes, at + 4, static_cast<std::uint16_t>(critical));  // OverThreshold
        put16(bytes, at + 6, static_cast<std::uint16_t>(-20));       // UnderThreshold
        bytes[at + 8] = 1;                                           // OverThresholdChangable
    }
    return bytes;
}

// The answer to the health log request: STORAGE_PROTOCOL_DATA_DESCRIPTOR
// (Version and Size 48, the protocol data echoed), then the 512-byte SMART /
// Health Information page with the composite temperature in kelvin.
inline std::vector<std::uint8_t> nvmeHealthLogAnswer(std::uint16_t kelvin) {
    std::vector<std::uint8_t> bytes(kNvmeLogBufferBytes, 0);
    put32(bytes, 0, 48);
    put32(bytes, 4, 48);
    put32(bytes, 8, kProtocolTypeNvme);
    put32(bytes, 12, kNvmeDataTypeLogPage);
    put32(bytes, 16, kNvmeLogSmartHealth);
    put32(bytes, 24, kNvmeProtocolDataOffset);
    put32(bytes, 28, kNvmeLogPageBytes);
    const std::size_t page = kNvmeLogPageAt;
    bytes[page + 0] = 0x00;  // critical warning
    put16(bytes, page + 1, kelvin);
    bytes[page + 3] = 100;                                             // available spare
    bytes[page + 4] = 10;                                              // spare threshold
    bytes[page + 5] = 3;                                               // percentage used
    put16(bytes, page + 200, static_cast<std::uint16_t>(kelvin + 2));  // temperature sensor 1
    return bytes;
}

// The answer to CHECK POWER MODE through the ATA pass-through: the request's
// ATA_PASS_THROUGH_EX with the task file the drive left, its sector count
// telling the mode and its status register DRDY and DSC (0x50) unless given.
inline std::vector<std::uint8_t> powerModeAnswer(std::uint8_t sectorCount, std::uint8_t status = 0x50) {
    const auto request = checkPowerModeRequest();
    std::vector<std::uint8_t> bytes(request.begin(), request.end());
    for (std::size_t i = 0; i < 8; ++i) bytes[kCurrentTaskFileAt + i] = 0;
    bytes[kCurrentTaskFileAt + kTaskFileSectorCount] = sectorCount;
    bytes[kCurrentTaskFileAt + kTaskFileCommand] = status;
    return bytes;
}

// What a driver answers that copies back only the status register the drive
// left (ready, no error) into the request it was given.
inline std::vector<std::uint8_t> statusOnlyPowerModeAnswer() {
    const auto request = checkPowerModeRequest();
    std::vector<std::uint8_t> bytes(request.begin(), request.end());
    bytes[kCurrentTaskFileAt + kTaskFileCommand] = 0x50;
    return bytes;
}

// A STORAGE_DEVICE_DESCRIPTOR as a driver returns it: the 40-byte fixed part
// (Version and Size, four flag bytes, the four string offsets, BusType,
// RawPropertiesLength, one raw byte and padding), then the strings. An empty
// vendor or serial number is left out, its offset 0.
inline std::vector<std::uint8_t> deviceDescriptor(std::uint32_t busType, const std::string& product,
                                                  const std::string& vendor = "", const std::string& serial = "") {
    std::vector<std::uint8_t> bytes(40, 0);
    put32(bytes, 0, 40);
    bytes[8] = 0x00;   // direct-access device
    bytes[11] = 0x01;  // command queueing
    auto addString = [&bytes](std::size_t offsetAt, const std::string& text) {
        if (text.empty()) return;
        put32(bytes, offsetAt, static_cast<std::uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    addString(12, vendor);
    addString(16, product);
    addString(20, "1B6Q");
    addString(24, serial);
    put32(bytes, 28, busType);
    put32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// A drive on the simulated machine. Each answer, when set, is what the query
// returns; an unset one makes the request fail.
struct SimDrive {
    std::optional<std::uint32_t> busType;                  // device description (fails when unset)
    std::optional<std::vector<std::uint8_t>> smart;        // SMART_RCV_DRIVE_DATA
    std::optional<std::vector<std::uint8_t>> temperature;  // temperature property
    std::optional<std::vector<std::uint8_t>> healthLog;    // protocol-specific property
    std::optional<std::vector<std::uint8_t>> powerMode;    // ATA pass-through (CHECK POWER MODE)
    // Product id and serial number of the device description; without a
    // product id the description carries the bus type alone.
    std::string model;
    std::string serial;

    // (Re)installs the answers on "\\.\PhysicalDrive<index>", creating it.
    void install(std::int32_t index) const {
        const std::wstring path = physicalDrivePath(index);
        if (sim::device(path) == nullptr) sim::addDevice(path, sim::Device{});
        sim::Device& device = *sim::device(path);
        device.ioctls[win::kSmartRcvDriveData] = [answer = smart](const std::vector<std::uint8_t>&, std::uint32_t) {
            return answer ? sim::IoctlAnswer{true, *answer} : sim::IoctlAnswer{false, {}};
        };
        device.ioctls[kIoctlAtaPassThrough] = [answer = powerMode](const std::vector<std::uint8_t>&, std::uint32_t) {
            return answer ? sim::IoctlAnswer{true, *answer} : sim::IoctlAnswer{false, {}};
        };
        device.ioctls[win::kIoctlStorageQueryProperty] = [bus = busType, temp = temperature, log = healthLog,
                                                          model = model, serial = serial](
                                                             const std::vector<std::uint8_t>& in, std::uint32_t) {
            const std::uint32_t property = in.size() >= 4 ? read32(in, 0) : 0xFFFFFFFFu;
            const std::optional<std::vector<std::uint8_t>>* answer = nullptr;
            if (property == 0) {  // StorageDeviceProperty
                if (!bus) return sim::IoctlAnswer{false, {}};
                if (!model.empty()) return sim::IoctlAnswer{true, deviceDescriptor(*bus, model, "", serial)};
                std::vector<std::uint8_t> descriptor(40, 0);
                put32(descriptor, 0, 40);
                put32(descriptor, 4, 40);
                put32(descriptor, 28, *bus);
                return sim::IoctlAnswer{true, descriptor};
            }
            if (property == kStorageDeviceTemperatureProperty) answer = &temp;
            if (property == kStorageDeviceProtocolSpecificProperty) answer = &log;
            if (answer == nullptr || !answer->has_value()) return sim::IoctlAnswer{false, {}};
            return sim::IoctlAnswer{true, **answer};
        };
    }
};

// CM_POWER_DATA as the PnP manager returns it for a PCI device: PD_Size 56,
// the most recent state (DEVICE_POWER_STATE: 1 is D0 ... 4 is D3), D1 and D2
// supported with their latencies, the mapping of the system states S0 to S5
// (working: D0, sleeping and off: D3) and S4 as the deepest wake.
inline std::vector<std::uint8_t> cmPowerData(std::uint32_t mostRecentState) {
    std::vector<std::uint8_t> bytes(56, 0);
    put32(bytes, 0, 56);
    put32(bytes, 4, mostRecentState);
    put32(bytes, 8, 0x000000F9);  // PDCAP_D0..D3_SUPPORTED, wake from D0 and D3
    put32(bytes, 12, 10);         // D1 latency, 100 ns units
    put32(bytes, 16, 100);
    put32(bytes, 20, 10000);
    const std::uint32_t mapping[7] = {0, 1, 4, 4, 4, 4, 4};  // unspecified, S0..S5
    for (std::size_t i = 0; i < 7; ++i) put32(bytes, 24 + 4 * i, mapping[i]);
    put32(bytes, 52, 5);  // PowerSystemHibernate
    return bytes;
}

// nvmlPciInfo_t as a current library fills it: the legacy bus id text (16
// bytes), domain, bus, device, the PCI device and vendor id, the subsystem
// id, then the bus id text of 32 bytes with an 8-digit domain.
inline std::vector<std::uint8_t> nvmlPciInfo(std::uint32_t bus, std::uint32_t device, const std::string& legacyBusId,
                                             const std::string& busId = "") {
    std::vector<std::uint8_t> bytes(68, 0);
    for (std::size_t i = 0; i < legacyBusId.size() && i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(legacyBusId[i]);
    put32(bytes, 16, 0);
    put32(bytes, 20, bus);
    put32(bytes, 24, device);
    put32(bytes, 28, 0x250410DE);
    put32(bytes, 32, 0x38811462);
    for (std::size_t i = 0; i < busId.size() && i < 32; ++i) bytes[36 + i] = static_cast<std::uint8_t>(busId[i]);
    return bytes;
}

}  // namespace fixtures
