// The ATA SMART temperature: the READ DATA request and the attribute table.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/drive_sources.h"
#include "sensors/readings.h"
#include "sensors/smart_attributes.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::smartAnswer;
using fixtures::SmartAttr;
using fixtures::smartBlock;

// Hands the parser the whole vector length; short answers are tested by calling
// parseSmartTemperature directly.
double parse(const std::vector<std::uint8_t>& block) { return parseSmartTemperature(block.data(), block.size()); }

// Typical neighbours of the temperature attributes in a real table.
const SmartAttr kReallocated{5, 0};
const SmartAttr kPowerOnHours{9, 0x2C};
const SmartAttr kPowerCycles{12, 0x7A};

// 194 wins when it holds a reading and 190 is the fallback; a raw low byte of 150 or more is no
// reading (149 reads, 150 does not), a later 194 replaces an earlier one even with a worse value,
// id 0 stops the scan, and the lowest and highest bytes never count.
TEST(ParseSmartTemperature, Prefers194Then190WhenTheyHoldReadings) {
    const struct {
        const char* what;
        std::vector<SmartAttr> attrs;
        double expected;
    } cases[] = {
        {"194 38 and 190 36", {kReallocated, kPowerOnHours, {190, 36}, {194, 38}}, 38.0},
        {"194 200 and 190 40", {{194, 200}, {190, 40}}, 40.0},
        {"no 194, 190 45", {kPowerOnHours, {190, 45}, kPowerCycles}, 45.0},
        {"neither id", {kReallocated, kPowerOnHours, kPowerCycles}, kNoReading},
        {"empty table", {}, kNoReading},
        {"194 raw 0 with its lowest and highest is a reading", {{194, 0, 0, 31}, {190, 40}}, 0.0},
        {"194 raw 150 and no 190", {{194, 150}}, kNoReading},
        {"194 raw 149 is a reading", {{194, 149}}, 149.0},
        {"190 raw 150 too", {{194, 255}, {190, 150}}, kNoReading},
        {"later 194 overwrites: 30 then 200, 190 used", {{194, 30}, {190, 41}, {194, 200}}, 41.0},
        {"later 194 overwrites: 30 then 200, no 190", {{194, 30}, kPowerCycles, {194, 200}}, kNoReading},
        {"later 194 overwrites: 200 then 33", {{194, 200}, {194, 33}}, 33.0},
        {"id 0 before 194 ends the scan", {kPowerOnHours, {0, 0}, {194, 38}}, kNoReading},
        {"id 0 before 194, 190 came earlier", {{190, 36}, {0, 0}, {194, 38}}, 36.0},
        {"min and max raw bytes never count", {{194, 37, 12, 61}, {190, 35, 0, 200}}, 37.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(smartBlock(c.attrs)), c.expected);
    }
}

TEST(ParseSmartTemperature, AllZeroRawValueIsAPlaceholderNotZeroDegrees) {
    // SSDs without a sensor of that kind list the attribute with six zero raw
    // bytes; some list 194 so while 190 carries the temperature.
    const SmartAttr placeholder194{194, 0};
    // A placeholder counts as absent rather than 0 °C, so it neither hides 190 nor keeps an
    // earlier 194: the later placeholder row falls back to 190's 28.
    const SmartAttr placeholder190{190, 0};
    const struct {
        const char* what;
        std::vector<SmartAttr> attrs;
        double expected;
    } cases[] = {
        {"placeholder 194 hides no 190", {kReallocated, kPowerOnHours, placeholder194, {190, 33, 21, 48}}, 33.0},
        {"placeholder 194 before 190", {placeholder194, {190, 35}}, 35.0},
        {"placeholder 194 alone", {kPowerOnHours, placeholder194, kPowerCycles}, kNoReading},
        {"placeholder 190 alone", {placeholder190}, kNoReading},
        {"both placeholders", {placeholder190, placeholder194}, kNoReading},
        {"194 reads, 190 placeholder", {{194, 41}, placeholder190}, 41.0},
        {"a later placeholder 194 overwrites", {{194, 30}, {190, 28}, placeholder194}, 28.0},
        {"raw 0 with only its highest byte set", {{194, 0, 0, 1}}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(smartBlock(c.attrs)), c.expected);
    }

    // Any one of the six raw bytes makes it a sensor; the reserved byte after
    // them does not.
    for (std::size_t rawByte = 0; rawByte < 7; ++rawByte) {
        SCOPED_TRACE(rawByte);
        std::vector<std::uint8_t> block = smartBlock({placeholder194, {190, 44}});
        // Entry 0 starts at byte 2 and its raw bytes at offset 5 within it, so rawByte 0 to 5 hit
        // the six raw bytes and 6 hits the reserved byte at offset 11.
        block[2 + 5 + rawByte] = 0x01;
        // The low byte itself then reads 1 °C.
        const double expected = rawByte == 0 ? 1.0 : rawByte < 6 ? 0.0 : 44.0;
        // rawByte 0 sets the low byte to 1 and reads 1.0; 1 to 5 make it a sensor whose low byte
        // is still 0, reading 0.0; 6 leaves the placeholder, so 190 gives 44.0.
        EXPECT_EQ(parse(block), expected);
    }
}

TEST(ParseSmartTemperature, ReadsAll42SlotsAndNothingBeyondTheBlock) {
    // 42 entries fill bytes 2..505; 194 sits in the last slot.
    std::vector<SmartAttr> attrs(41, kPowerOnHours);
    // Entry 41 starts at 2 + 41 × 12 = 494, the 506 − 12 written below.
    attrs.push_back({194, 44});
    const std::vector<std::uint8_t> block = smartBlock(attrs);
    EXPECT_EQ(parse(block), 44.0);

    // Bytes after the 512-byte block are never read, whatever they hold: a
    // would-be slot 42 starting at 506 runs past the block's end.
    std::vector<std::uint8_t> wider = block;
    wider[506 - 12] = kPowerOnHours.id;  // slot 41 no longer 194
    wider.resize(600, 0);
    // A slot 42 would span bytes 506 to 517 with its low raw byte at 511; the parser stops after
    // 42 slots although 600 bytes are offered, so this 194 of 50 is never seen.
    wider[506] = 194;
    wider[511] = 50;
    EXPECT_EQ(parseSmartTemperature(wider.data(), wider.size()), kNoReading);
}

// An entry counts only when all 12 of its bytes were returned: 190 needs 26 bytes and 194 needs
// 38, so 37 still gives 190's 36.
TEST(ParseSmartTemperature, BytesTheDriveDidNotReturnAreAbsent) {
    const std::vector<std::uint8_t> block = smartBlock({kPowerOnHours, {190, 36}, {194, 38}});
    // 194 is entry 2: bytes 26..37; 190 is entry 1: bytes 14..25.
    const struct {
        std::size_t returned;
        double expected;
    } cases[] = {
        {0, kNoReading}, {2, kNoReading}, {25, kNoReading}, {26, 36.0}, {37, 36.0}, {38, 38.0}, {512, 38.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned);
        EXPECT_EQ(parseSmartTemperature(block.data(), c.returned), c.expected);
    }
    // A null pointer gives no reading whatever length is claimed.
    EXPECT_EQ(parseSmartTemperature(nullptr, 512), kNoReading);
}

// The request is a packed 33-byte image with every unset byte zero; byte 12 carries the drive
// number passed in.
TEST(SmartReadDataRequest, IsThePackedSmartReadDataCommand) {
    const auto request = smartReadDataRequest(3);
    std::vector<std::uint8_t> expected(33, 0);
    expected[1] = 0x02;  // cBufferSize 512
    expected[4] = 0xD0;
    expected[5] = 0x01;
    expected[6] = 0x01;
    expected[7] = 0x4F;
    expected[8] = 0xC2;
    expected[9] = 0xA0;
    expected[10] = 0xB0;
    expected[12] = 3;
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
    // The head register does not follow the drive number.
    EXPECT_EQ(smartReadDataRequest(1)[9], 0xA0);
}

// ---- Through a simulated drive --------------------------------------------

class SmartTempTest : public SensorsTest {
protected:
    const std::wstring path = L"\\\\.\\PhysicalDrive1";

    // Registers the handler as the device's SMART receive answer at path, opens it read-write and
    // asks smartTemp for drive number 1, the number the request check below uses.
    double readWith(sim::IoctlHandler handler) {
        sim::Device device;
        device.ioctls[win::kSmartRcvDriveData] = std::move(handler);
        sim::addDevice(path, device);
        const plat::DeviceFile file = plat::DeviceFile::open(path, win::kGenericRead | win::kGenericWrite);
        return smartTemp(file, 1);
    }
};

TEST_F(SmartTempTest, SendsTheRequestAndReadsTheBlockAfterTheStatus) {
    const std::vector<std::uint8_t> answer = smartAnswer(smartBlock({kPowerOnHours, {194, 39}}));
    EXPECT_EQ(readWith([&](const std::vector<std::uint8_t>&, std::uint32_t) {
                  return sim::IoctlAnswer{true, answer};
              }),
              39.0);
    ASSERT_EQ(sim::ioctlLog().size(), 1u);
    const sim::IoctlCall& call = sim::ioctlLog()[0];
    EXPECT_EQ(call.code, 0x7C088u);
    const auto request = smartReadDataRequest(1);
    EXPECT_EQ(call.in, std::vector<std::uint8_t>(request.begin(), request.end()));
    // The buffer asked for is 529 bytes, one more than the 528 that the 16-byte status header and
    // the 512-byte block fill.
    EXPECT_EQ(call.outSize, 529u);
}

// The answer is the full reply cut to the given length: entry 0 ends at 16 + 2 + 12 = 30 bytes, so
// 29 misses its last byte, and a failed call gives no reading even with every byte present.
TEST_F(SmartTempTest, FailedOrShortAnswersGiveNoReading) {
    const std::vector<std::uint8_t> full = smartAnswer(smartBlock({{194, 39}}));
    const struct {
        const char* what;
        bool ok;
        std::size_t bytes;
        double expected;
    } cases[] = {
        {"request fails", false, full.size(), kNoReading},
        {"nothing returned", true, 0, kNoReading},
        {"status header only", true, 16, kNoReading},
        {"entry 0 cut short", true, 16 + 13, kNoReading},
        {"entry 0 whole", true, 16 + 14, 39.0},
        {"528 bytes, as drivers report", true, 528, 39.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forgetEverything();
        const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.bytes));
        EXPECT_EQ(readWith([&](const std::vector<std::uint8_t>&, std::uint32_t) {
                      return sim::IoctlAnswer{c.ok, bytes};
                  }),
                  c.expected);
    }
}

}  // namespace
