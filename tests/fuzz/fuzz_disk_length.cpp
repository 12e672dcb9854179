// The disk length query's answer (GET_LENGTH_INFORMATION) as discovery reads
// it from a simulated drive. The first byte's lowest bit makes the query
// fail; the rest is what the drive returns, of any length (the simulated
// machine cuts it to the buffer it is given, as a driver does).
#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/drive_discovery.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "source_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool answered = (data[0] & 1) == 0;
    const std::vector<std::uint8_t> answer(data + 1, data + size);
    const std::wstring path = physicalDrivePath(0);
    sim::addDevice(path, sim::Device{});
    if (answered)
        sim::answerIoctl(path, win::kIoctlDiskGetLengthInfo, answer);
    else
        sim::failIoctl(path, win::kIoctlDiskGetLengthInfo);

    discoverDrives();

    if (g_drives.size() != 1) require("the one drive was not found");
    std::size_t returned = 0;
    for (const sim::IoctlCall& call : sim::ioctlLog()) {
        if (call.code == win::kIoctlDiskGetLengthInfo) returned = std::min<std::size_t>(answer.size(), call.outSize);
    }
    require(invariants::diskLength(answered, answer, returned, g_drives[0].sizeGB));
    if (sim::openDeviceHandles() != 0) require("device handle left open");
    // Everything the input made goes again within it: libFuzzer takes an input
    // that allocates more than it frees for a leak and checks it at length.
    resetSensorState();
    sim::reset();
    return 0;
}
