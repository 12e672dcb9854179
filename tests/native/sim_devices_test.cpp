// Device files in the simulation: access rules at open and DeviceIoControl's
// copy into a caller's buffer that may be smaller or larger than the answer.
#include <gtest/gtest.h>

#include <array>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "tests/support/fresh_process_test.h"

namespace {

const std::wstring kDrive = L"\\\\.\\PhysicalDrive0";
constexpr std::uint32_t kReadWrite = win::kGenericRead | win::kGenericWrite;

class SimDevices : public FreshProcessTest {};

TEST_F(SimDevices, OpenFollowsTheAccessTheDeviceAllows) {
    sim::Device readOnly;
    readOnly.opensReadWrite = false;
    sim::addDevice(kDrive, readOnly);

    EXPECT_FALSE(plat::DeviceFile::open(kDrive, kReadWrite));
    {
        const plat::DeviceFile file = plat::DeviceFile::open(L"\\\\.\\PHYSICALDRIVE0", win::kGenericRead);
        EXPECT_TRUE(file);
        EXPECT_EQ(sim::openDeviceHandles(), liveBefore().deviceHandles + 1);
    }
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
    sim::answerIoctl(kDrive, win::kIoctlDiskGetLengthInfo, {1, 2, 3, 4});
    sim::failIoctl(kDrive, win::kSmartRcvDriveData);
    const plat::DeviceFile file = plat::DeviceFile::open(kDrive, kReadWrite);
    ASSERT_TRUE(file);

    std::array<std::uint8_t, 6> big{9, 9, 9, 9, 9, 9};
    std::uint32_t returned = 77;
    const std::uint8_t in[2] = {0xAB, 0xCD};
    ASSERT_TRUE(file.ioctl(win::kIoctlDiskGetLengthInfo, in, sizeof in, big.data(), big.size(), &returned));
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(big, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 9, 9}));

    std::array<std::uint8_t, 2> small{9, 9};
    ASSERT_TRUE(file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, small.data(), small.size(), &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(small, (std::array<std::uint8_t, 2>{1, 2}));

    EXPECT_FALSE(file.ioctl(win::kSmartRcvDriveData, nullptr, 0, big.data(), big.size(), &returned));
    EXPECT_FALSE(file.ioctl(win::kIoctlStorageQueryProperty, nullptr, 0, big.data(), big.size(), &returned));

    const auto& log = sim::ioctlLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].in, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(log[0].outSize, 6u);
    EXPECT_TRUE(log[1].in.empty());
    EXPECT_EQ(log[3].code, win::kIoctlStorageQueryProperty);
}

}  // namespace
