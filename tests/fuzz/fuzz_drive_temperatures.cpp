// The direct drive temperature queries (SMART, the temperature property, the
// NVMe health log) as a simulated drive answers them: each may fail or return
// any bytes in any count, and the code that sends the requests, sizes the
// buffers and hands the returned bytes to the parsers must keep every answer
// within its window and taken from returned bytes only.
//
// Input: a byte whose bits 0, 1 and 2 make the SMART, property and health log
// queries fail; the SMART and property answers, each after its 16-bit length;
// then the health log answer, the rest.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "parser_invariants.h"
#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"

namespace {

// One query's answer and what the program asked of it.
struct Answer {
    bool ok = true;
    fuzzin::Bytes bytes;
    std::uint32_t outSize = 0;
    int asked = 0;

    sim::IoctlAnswer give(std::uint32_t size) {
        ++asked;
        outSize = size;
        return {ok, bytes};
    }
    // What the simulated driver reports as returned.
    std::size_t returned() const { return std::min<std::size_t>(bytes.size(), outSize); }
};

std::uint32_t propertyIdOf(const fuzzin::Bytes& request) {
    fuzzin::ByteReader in(request.data(), request.size());
    return request.size() >= 4 ? in.integer<std::uint32_t>() : 0xFFFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::ByteReader in(data, size);
    const std::uint8_t failures = in.byte();
    const std::uint16_t smartSize = in.integer<std::uint16_t>();
    const std::uint16_t propertySize = in.integer<std::uint16_t>();
    Answer smart{(failures & 1) == 0, in.bytes(smartSize)};
    Answer property{(failures & 2) == 0, in.bytes(propertySize)};
    Answer log{(failures & 4) == 0, in.rest()};

    const std::wstring path = physicalDrivePath(0);
    sim::Device device;
    device.ioctls[win::kSmartRcvDriveData] = [&smart](const fuzzin::Bytes&, std::uint32_t outSize) {
        return smart.give(outSize);
    };
    device.ioctls[win::kIoctlStorageQueryProperty] = [&](const fuzzin::Bytes& request, std::uint32_t outSize) {
        const std::uint32_t id = propertyIdOf(request);
        if (id == kStorageDeviceTemperatureProperty) return property.give(outSize);
        if (id == kStorageDeviceProtocolSpecificProperty) return log.give(outSize);
        return sim::IoctlAnswer{false, {}};
    };
    sim::addDevice(path, std::move(device));
    {
        const plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        const DirectTempSources sources = directTempSources(file, 0);

        const double bySmart = sources.smart();
        if (!smart.ok || smart.returned() <= kSmartBlockOffset) {
            if (bySmart != kNoReading) require("SMART temperature without a data block");
        } else {
            require(invariants::smartTemperature(smart.bytes.data() + kSmartBlockOffset,
                                                 smart.returned() - kSmartBlockOffset, bySmart));
        }

        const double byProperty = sources.storageProperty();
        if (!property.ok && byProperty != kNoReading) require("property temperature from a failed query");
        require(invariants::temperatureDescriptor(property.ok ? property.returned() : 0, byProperty));

        const int logsBefore = log.asked;
        const double byNvme = sources.nvme();
        if (validTemp(byProperty)) {
            if (byNvme != byProperty || log.asked != logsBefore) require("NVMe passed over a property reading");
        } else {
            if (!log.ok && byNvme != kNoReading) require("NVMe temperature from a failed health log query");
            require(invariants::nvmeHealthLog(log.ok ? log.returned() : 0, byNvme));
        }
    }
    if (sim::openDeviceHandles() != 0) require("device handle left open");
    sim::reset();  // the device's handlers refer to this input's answers
    return 0;
}
