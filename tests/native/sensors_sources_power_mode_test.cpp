// ATA CHECK POWER MODE: the pass-through request, the answer's task file, and
// the question put to a simulated drive.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "platform/win_constants.h"
#include "sensors/ata_power_mode.h"
#include "sensors/drive_sources.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::powerModeAnswer;

// Passes the whole vector as the returned byte count, so these cases see a complete answer; the
// cut answers call parsePowerMode directly with a smaller count.
PowerMode parse(const std::vector<std::uint8_t>& answer) { return parsePowerMode(answer.data(), answer.size()); }

TEST(CheckPowerModeRequest, IsTheNonDataCommandInA48ByteAtaPassThroughEx) {
    std::vector<std::uint8_t> expected(48, 0);
    expected[0] = 48;     // Length
    expected[12] = 3;     // TimeOutValue, seconds
    expected[24] = 48;    // DataBufferOffset: no data, right after the structure
    expected[41] = 0x7F;  // CurrentTaskFile: a sector count no drive answers with
    expected[46] = 0xE5;  // CurrentTaskFile: the command register
    // The request is copied into a vector, so the comparison covers its length as well as every
    // byte, and every byte not set above must be zero.
    const auto request = checkPowerModeRequest();
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
}

// Only 0x00, 0x01 and 0x40 count as Standby; every other value a drive may write, even 0x02 that
// names no mode, is Awake, and only 0x7F, the value the request went out with, means the register
// was never overwritten.
TEST(ParsePowerMode, SectorCountTellsTheMode) {
    const struct {
        const char* what;
        std::uint8_t sectorCount;
        PowerMode mode;
    } cases[] = {
        {"0x00 standby", 0x00, PowerMode::Standby},
        {"0x01 standby_y", 0x01, PowerMode::Standby},
        {"0x40 NV cache, spindle spun down", 0x40, PowerMode::Standby},
        {"0x41 NV cache, spindle spun up", 0x41, PowerMode::Awake},
        {"0x80 idle", 0x80, PowerMode::Awake},
        {"0x81 idle_a", 0x81, PowerMode::Awake},
        {"0x82 idle_b", 0x82, PowerMode::Awake},
        {"0x83 idle_c", 0x83, PowerMode::Awake},
        {"0xFF active or idle", 0xFF, PowerMode::Awake},
        {"0x02, no mode of its own", 0x02, PowerMode::Awake},
        {"0x7F, what the request carried in", 0x7F, PowerMode::CannotSay},
    };
    // Each sector count is parsed twice, with the fixture's default status and with status 0x40,
    // and both must give the same mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(powerModeAnswer(c.sectorCount)), c.mode);
        // DSC is not needed: DRDY alone says the drive carried the command out.
        EXPECT_EQ(parse(powerModeAnswer(c.sectorCount, 0x40)), c.mode);
    }
}

// Every case here must come out CannotSay: an error, busy or not-ready status, a task file no
// drive wrote, or any answer shorter than 48 bytes, since even a 47-byte answer that holds the
// status register at byte 46 fails.
TEST(ParsePowerMode, AnAnswerThatSaysNothingLeavesTheDriveToBeQueried) {
    const auto request = checkPowerModeRequest();
    const std::vector<std::uint8_t> standby = powerModeAnswer(0x00);
    const struct {
        const char* what;
        std::vector<std::uint8_t> answer;
        std::size_t returned;
    } cases[] = {
        {"error bit", powerModeAnswer(0x00, 0x51), 48},
        {"error bit alone", powerModeAnswer(0x00, 0x01), 48},
        {"busy", powerModeAnswer(0x00, 0xD0), 48},
        {"not ready", powerModeAnswer(0x00, 0x10), 48},
        {"all zeros: no drive wrote the task file", std::vector<std::uint8_t>(48, 0), 48},
        {"the request echoed back", std::vector<std::uint8_t>(request.begin(), request.end()), 48},
        {"only the status register copied back: the sector count is still the request's",
         fixtures::statusOnlyPowerModeAnswer(), 48},
        {"cut before the status register", standby, 46},
        {"cut before the last reserved byte", standby, 47},
        {"cut before the task file", standby, 40},
        {"nothing returned", standby, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parsePowerMode(c.answer.data(), c.returned), PowerMode::CannotSay);
    }
    // A null buffer is rejected even when the claimed length is a full answer.
    EXPECT_EQ(parsePowerMode(nullptr, 48), PowerMode::CannotSay);
    // The same standby bytes at full length parse as Standby, so the cut cases above fail on their
    // length alone.
    EXPECT_EQ(parsePowerMode(standby.data(), standby.size()), PowerMode::Standby);
}

// ---- Through a simulated drive --------------------------------------------

class DriveSpunDownTest : public SensorsTest {
protected:
    const std::wstring path = L"\\\\.\\PhysicalDrive1";

    // Installs a device at path whose only ATA pass-through answer is the handler, or with no
    // pass-through at all when the handler is empty, then asks driveSpunDown through a freshly
    // opened read-write handle.
    bool askWith(sim::IoctlHandler handler) {
        sim::Device device;
        if (handler) device.ioctls[kIoctlAtaPassThrough] = std::move(handler);
        sim::addDevice(path, device);
        const plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        return driveSpunDown(file);
    }
};

// The code is checked as a literal, so the test does not depend on the constant the device was
// keyed under, and the answer buffer is the same 48 bytes the request filled.
TEST_F(DriveSpunDownTest, SendsTheRequestInAndOutOfOneStructure) {
    EXPECT_TRUE(askWith([](const std::vector<std::uint8_t>&, std::uint32_t) {
        return sim::IoctlAnswer{true, powerModeAnswer(0x00)};
    }));
    ASSERT_EQ(sim::ioctlLog().size(), 1u);
    const sim::IoctlCall& call = sim::ioctlLog()[0];
    EXPECT_EQ(call.code, 0x4D02Cu);
    const auto request = checkPowerModeRequest();
    EXPECT_EQ(call.in, std::vector<std::uint8_t>(request.begin(), request.end()));
    EXPECT_EQ(call.outSize, 48u);
}

// Only a successful call whose answer parses as Standby yields true; a failed call, a short or
// erroring answer, or a missing pass-through all yield false.
TEST_F(DriveSpunDownTest, OnlyAStandbyAnswerCountsAsSpunDown) {
    const std::vector<std::uint8_t> standby = powerModeAnswer(0x00);
    const struct {
        const char* what;
        bool ok;
        std::vector<std::uint8_t> answer;
        bool spunDown;
    } cases[] = {
        {"standby", true, standby, true},
        {"standby_y", true, powerModeAnswer(0x01), true},
        {"idle", true, powerModeAnswer(0x80), false},
        {"active", true, powerModeAnswer(0xFF), false},
        {"request fails", false, standby, false},
        {"answer one byte short", true, std::vector<std::uint8_t>(standby.begin(), standby.end() - 1), false},
        {"error bit", true, powerModeAnswer(0x00, 0x51), false},
        {"only the status copied back", true, fixtures::statusOnlyPowerModeAnswer(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the simulated machine so each row adds its device at the same path anew.
        forgetEverything();
        EXPECT_EQ(askWith([&](const std::vector<std::uint8_t>&, std::uint32_t) {
                      return sim::IoctlAnswer{c.ok, c.answer};
                  }),
                  c.spunDown);
    }
    forgetEverything();
    EXPECT_FALSE(askWith(nullptr)) << "a driver without ATA pass-through";
}

}  // namespace
