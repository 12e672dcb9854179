// Device files in the simulation: access rules at open and DeviceIoControl's
// copy into a caller's buffer that may be smaller or larger than the answer.
#include <gtest/gtest.h>

#include <array>

#include "platform/devices.h"
#include "platform/pnp.h"
#include "platform/sim/sim.h"
#include "tests/support/fresh_process_test.h"

namespace {

// Tests the simulated device layer: whether plat::DeviceFile::open succeeds depends on the
// sim::Device registered under the path, matched without regard to case, and on the access asked
// for. DeviceIoControl copies at most the caller's output size from the stored answer. Open
// attempts, ioctls and power queries are each appended to logs that the tests read back, failures
// included. Present PCI devices are listed only when they have an address, and their power data is
// looked up by instance id without regard to case.
const std::wstring kDrive = L"\\\\.\\PhysicalDrive0";
constexpr std::uint32_t kReadWrite = win::kGenericRead | win::kGenericWrite;

class SimDevices : public FreshProcessTest {};

TEST_F(SimDevices, OpenFollowsTheAccessTheDeviceAllows) {
    sim::Device readOnly;
    // With read-write opens refused, only the read-only open below can succeed.
    readOnly.opensReadWrite = false;
    sim::addDevice(kDrive, readOnly);

    EXPECT_FALSE(plat::DeviceFile::open(kDrive, kReadWrite));
    {
        // The upper-case path still finds the device registered in mixed case, and the log keeps
        // the path exactly as passed.
        const plat::DeviceFile file = plat::DeviceFile::open(L"\\\\.\\PHYSICALDRIVE0", win::kGenericRead);
        EXPECT_TRUE(file);
        // The handle is counted against the fixture's baseline only while file is alive; it closes
        // at the end of this block.
        EXPECT_EQ(sim::openDeviceHandles(), liveBefore().deviceHandles + 1);
    }
    // A path with no registered device fails but is still logged, which makes three entries.
    EXPECT_FALSE(plat::DeviceFile::open(L"\\\\.\\PhysicalDrive1", win::kGenericRead));

    const auto& log = sim::deviceOpenLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].access, kReadWrite);
    EXPECT_FALSE(log[0].ok);
    EXPECT_EQ(log[1].path, L"\\\\.\\PHYSICALDRIVE0");
    EXPECT_TRUE(log[1].ok);
    EXPECT_FALSE(log[2].ok);
}

TEST_F(SimDevices, IoctlCopiesWhatFitsAndLeavesTheRestOfTheBuffer) {
    // Registering an answer is enough to make the path openable read-write below, without an
    // explicit addDevice.
    sim::answerIoctl(kDrive, win::kIoctlDiskGetLengthInfo, {1, 2, 3, 4});
    sim::failIoctl(kDrive, win::kSmartRcvDriveData);
    const plat::DeviceFile file = plat::DeviceFile::open(kDrive, kReadWrite);
    ASSERT_TRUE(file);

    std::array<std::uint8_t, 6> big{9, 9, 9, 9, 9, 9};
    // Starts at 77 so the check shows the call overwrote it.
    std::uint32_t returned = 77;
    const std::uint8_t in[2] = {0xAB, 0xCD};
    ASSERT_TRUE(file.ioctl(win::kIoctlDiskGetLengthInfo, in, sizeof in, big.data(), big.size(), &returned));
    EXPECT_EQ(returned, 4u);
    // The answer is 4 bytes and the buffer 6, so bytes 0 to 3 take the answer, returned is 4 and
    // the last two bytes keep their 9s.
    EXPECT_EQ(big, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 9, 9}));

    std::array<std::uint8_t, 2> small{9, 9};
    // With a 2-byte buffer the answer is cut to {1, 2} and the call still succeeds rather than
    // reporting more data.
    ASSERT_TRUE(file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, small.data(), small.size(), &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(small, (std::array<std::uint8_t, 2>{1, 2}));

    EXPECT_FALSE(file.ioctl(win::kSmartRcvDriveData, nullptr, 0, big.data(), big.size(), &returned));
    // A code with no registered answer fails, like one marked to fail.
    EXPECT_FALSE(file.ioctl(win::kIoctlStorageQueryProperty, nullptr, 0, big.data(), big.size(), &returned));

    const auto& log = sim::ioctlLog();
    // Both failing ioctls are logged; outSize records the caller's buffer size, not the bytes
    // copied.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].in, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(log[0].outSize, 6u);
    EXPECT_TRUE(log[1].in.empty());
    EXPECT_EQ(log[3].code, win::kIoctlStorageQueryProperty);
}

TEST_F(SimDevices, AnUnpluggedDeviceReachesNothingAndItsPowerStateIsAsSet) {
    sim::Device drive;
    drive.poweredOn = false;
    drive.ioctls[win::kIoctlDiskGetLengthInfo] = [](const std::vector<std::uint8_t>&, std::uint32_t) {
        return sim::IoctlAnswer{true, std::vector<std::uint8_t>(8, 1)};
    };
    sim::addDevice(kDrive, drive);
    // Opening with no access still succeeds on a powered-off device and is enough to query power
    // state.
    const plat::DeviceFile probe = plat::DeviceFile::open(kDrive, win::kNoAccess);
    ASSERT_TRUE(probe);
    bool on = true;
    EXPECT_TRUE(probe.powerState(on));
    EXPECT_FALSE(on);
    // With poweredOn left empty, the power query fails, though it is still logged.
    sim::device(kDrive)->poweredOn.reset();
    EXPECT_FALSE(probe.powerState(on)) << "the call fails";
    EXPECT_EQ(sim::powerStateLog(), (std::vector<std::wstring>(2, kDrive)));

    sim::removeDevice(kDrive);
    std::array<std::uint8_t, 8> out{};
    // After removal, a handle opened earlier reaches nothing, and a new open fails too.
    EXPECT_FALSE(probe.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, out.data(), 8));
    EXPECT_FALSE(probe.powerState(on));
    EXPECT_FALSE(plat::DeviceFile::open(kDrive, win::kNoAccess));
}

TEST_F(SimDevices, PciDevicesAreListedWithTheirPlaceAndPowerData) {
    sim::addPciDevice({L"PCI\\A", 1, 0x00020001, std::vector<std::uint8_t>{1, 2, 3}});
    sim::addPciDevice({L"PCI\\NoAddress", 2, std::nullopt, std::nullopt});
    std::vector<plat::PciDeviceNode> nodes;
    ASSERT_TRUE(plat::presentPciDevices(nodes));
    // PCI\NoAddress has no address, so only PCI\A is listed.
    ASSERT_EQ(nodes.size(), 1u) << "a device without an address is left out";
    EXPECT_EQ(nodes[0].instanceId, L"PCI\\A");
    EXPECT_EQ(nodes[0].bus, 1u);
    EXPECT_EQ(nodes[0].address, 0x00020001u);

    std::vector<std::uint8_t> data;
    // The lower-case id finds PCI\A's power data.
    EXPECT_TRUE(plat::devicePowerData(L"pci\\a", data));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(plat::devicePowerData(L"PCI\\NoAddress", data));
    sim::removePciDevice(L"PCI\\A");
    EXPECT_FALSE(plat::devicePowerData(L"PCI\\A", data));
    // All three power-data lookups are logged, including both failures.
    EXPECT_EQ(sim::powerDataLog().size(), 3u);
    sim::clearDeviceLogs();
    EXPECT_TRUE(sim::powerDataLog().empty());
}

}  // namespace
