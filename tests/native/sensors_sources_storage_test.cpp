// The storage temperature property and the NVMe health log.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/drive_sources.h"
#include "sensors/readings.h"
#include "sensors/storage_temperature.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::nvmeHealthLogAnswer;
using fixtures::SimDrive;
using fixtures::temperatureDescriptor;

// Takes the vector by value and resizes that copy to count bytes, so a test can hand the code
// under test an answer cut short, such as a health log holding only its first 64 bytes.
std::vector<std::uint8_t> firstBytes(std::vector<std::uint8_t> bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

// Passes the whole fixture buffer with its full length as the returned size, so only the
// descriptor's own fields decide the result.
double parseDescriptor(const std::vector<std::uint8_t>& bytes) {
    return parseTemperatureDescriptor(bytes.data(), bytes.size());
}

// Entry 0 is taken even when later entries are higher (38 beats 52 and 47). The window is
// inclusive at both ends: -99 and 199 come back as given, while -100 and 200 give kNoReading. The
// parser itself returns 180; the narrower validTemp limit is left to callers, as the NVMe case
// further down shows.
TEST(ParseTemperatureDescriptor, TakesTheFirstEntryWithinMinus99To199) {
    const struct {
        const char* what;
        std::vector<std::int16_t> temps;
        double expected;
    } cases[] = {
        {"41", {41}, 41.0},
        {"entry 0 is the device, others are sensors", {38, 52, 47}, 38.0},
        {"-99", {-99}, -99.0},
        {"199", {199}, 199.0},
        {"-100", {-100}, kNoReading},
        {"200", {200}, kNoReading},
        {"180 passes here; callers apply validTemp", {180}, 180.0},
        {"no entries", {}, kNoReading},
    };
    // SCOPED_TRACE tags any failure with the row's text, so a table row that breaks can be told
    // apart from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseDescriptor(temperatureDescriptor(c.temps)), c.expected);
    }
}

// The extra values 84 and 70 fill the descriptor's limit fields. The parser must read only the
// entry's temperature, so 36 comes back, not 84.
TEST(ParseTemperatureDescriptor, NeverTakesTheCriticalLimitForTheTemperature) {
    // Critical 84 at byte 8 is a limit, not a reading.
    EXPECT_EQ(parseDescriptor(temperatureDescriptor({36}, 84, 70)), 36.0);
    // With zero entries, a nonzero limit still gives kNoReading instead of standing in for the
    // temperature.
    EXPECT_EQ(parseDescriptor(temperatureDescriptor({}, 84, 70)), kNoReading);
}

// The one-entry descriptor is 40 bytes. Every claimed length below that, including 39 where only
// part of the entry is present, gives no reading, so the whole first entry must lie inside the
// returned size.
TEST(ParseTemperatureDescriptor, EntryMustLieWithinTheReturnedBytes) {
    const std::vector<std::uint8_t> bytes = temperatureDescriptor({43});
    const struct {
        std::size_t returned;
        double expected;
    } cases[] = {{0, kNoReading}, {8, kNoReading}, {24, kNoReading}, {39, kNoReading}, {40, 43.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned);
        // The pointer always covers the full 40 bytes; only the claimed length changes, so the
        // length alone limits what the parser may read.
        EXPECT_EQ(parseTemperatureDescriptor(bytes.data(), c.returned), c.expected);
    }
    // InfoCount 0 with stale-looking entry bytes after it: still no reading.
    std::vector<std::uint8_t> noCount = bytes;
    // Sets InfoCount to 0 but leaves the entry bytes holding 43. The parser must go by the count,
    // not by what the following bytes look like.
    fixtures::put16(noCount, kTemperatureInfoCountAt, 0);
    EXPECT_EQ(parseDescriptor(noCount), kNoReading);
}

// The raw word is Kelvin, and the result is kelvin - 273.15. Only 0 is treated as no reading.
// 65535 and 273 come back converted with no window check, so range limits are up to the callers.
TEST(ParseNvmeHealthLogTemperature, ConvertsKelvinAndKeepsOutOfWindowValues) {
    const struct {
        std::uint16_t kelvin;
        double expected;
    } cases[] = {{313, 313 - 273.15}, {0, kNoReading}, {65535, 65535 - 273.15}, {273, 273 - 273.15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kelvin);
        const std::vector<std::uint8_t> answer = nvmeHealthLogAnswer(c.kelvin);
        EXPECT_EQ(parseNvmeHealthLogTemperature(answer.data(), answer.size()), c.expected);
    }
    // 313 - 273.15 is 39.85 only within floating-point error, hence EXPECT_NEAR here while the
    // table above compares against the same expression.
    const std::vector<std::uint8_t> answer = nvmeHealthLogAnswer(313);
    EXPECT_NEAR(parseNvmeHealthLogTemperature(answer.data(), answer.size()), 39.85, 1e-9);
}

// 64 and 66 bytes both fail while 67 succeeds, so the two-byte Kelvin field ends at offset 66, and
// a single byte of it is not enough. A null buffer fails even when it claims the full 576 bytes.
TEST(ParseNvmeHealthLogTemperature, BothTemperatureBytesMustHaveBeenReturned) {
    const std::vector<std::uint8_t> answer = nvmeHealthLogAnswer(313);
    EXPECT_EQ(parseNvmeHealthLogTemperature(answer.data(), 64), kNoReading);
    EXPECT_EQ(parseNvmeHealthLogTemperature(answer.data(), 66), kNoReading);
    EXPECT_EQ(parseNvmeHealthLogTemperature(answer.data(), 67), 313 - 273.15);
    EXPECT_EQ(parseNvmeHealthLogTemperature(nullptr, 576), kNoReading);
}

// Checks exact byte images. The property query is 12 bytes, with the temperature property's id
// (52) in its first byte and zeros after it. The health-log request is 576 bytes: eight 32-bit
// header words and then zeros.
TEST(StorageRequests, AreLaidOutAsTheStorageStackExpects) {
    const auto query = storagePropertyQuery(kStorageDeviceTemperatureProperty);
    EXPECT_EQ(std::vector<std::uint8_t>(query.begin(), query.end()),
              (std::vector<std::uint8_t>{52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const auto log = nvmeHealthLogRequest();
    const std::vector<std::uint8_t> bytes(log.begin(), log.end());
    ASSERT_EQ(bytes.size(), 576u);
    // The expected header words are compared as given, read as 32-bit values at offsets 0, 4, …,
    // 28.
    const std::uint32_t header[] = {50, 0, 3, 2, 2, 0, 56, 512};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fixtures::read32(bytes, 4 * i), header[i]);
    }
    // ASSERT stops at the first nonzero byte past the header, and the streamed index says which
    // byte it was.
    for (std::size_t i = 32; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// ---- Through a simulated drive --------------------------------------------

class StorageQueryTest : public SensorsTest {
protected:
    // Installs the simulated drive as drive 2, opens \\.\PhysicalDrive2 for read and write, and
    // hands the open file to the query under test, returning its temperature.
    double run(double (*query)(const plat::DeviceFile&), const SimDrive& drive) {
        drive.install(2);
        // Clearing the logs after install means the ioctl log holds only the calls the query
        // itself makes.
        sim::clearDeviceLogs();
        const plat::DeviceFile file =
            plat::DeviceFile::open(L"\\\\.\\PhysicalDrive2", win::kGenericRead | win::kGenericWrite);
        return query(file);
    }

    // Every ioctl must be a storage property query. The first 32-bit word of each input is
    // collected, so {52, 50} reads as the temperature-property query followed by the health-log
    // request, whose header starts with 50.
    static std::vector<std::uint32_t> propertiesAsked() {
        std::vector<std::uint32_t> ids;
        for (const sim::IoctlCall& call : sim::ioctlLog()) {
            EXPECT_EQ(call.code, win::kIoctlStorageQueryProperty);
            ids.push_back(fixtures::read32(call.in, 0));
        }
        return ids;
    }
};

// A single ioctl is expected, with a 12-byte input and kTemperatureAnswerBytes of output room.
TEST_F(StorageQueryTest, PropertyQuerySendsTwelveBytesWithRoomForThirtyEntries) {
    SimDrive drive;
    drive.temperature = temperatureDescriptor({41});
    EXPECT_EQ(run(storageTempProp22, drive), 41.0);
    ASSERT_EQ(sim::ioctlLog().size(), 1u);
    EXPECT_EQ(sim::ioctlLog()[0].in.size(), 12u);
    EXPECT_EQ(sim::ioctlLog()[0].outSize, kTemperatureAnswerBytes);
}

// nvmeTemp asks for the property first and sends the health-log request only when the property
// gives no usable value. 180 and -100 both fall through to the log. The log's own result is used
// as parsed, so 0 K, a failed log and a 64-byte answer give kNoReading, while 65535 K is returned
// converted.
TEST_F(StorageQueryTest, NvmeTakesThePropertyThenTheHealthLog) {
    const struct {
        const char* what;
        std::optional<std::vector<std::uint8_t>> property;
        std::optional<std::vector<std::uint8_t>> log;
        double expected;
        std::vector<std::uint32_t> asked;
    } cases[] = {
        {"property 41, no log query", temperatureDescriptor({41}), nvmeHealthLogAnswer(330), 41.0, {52}},
        {"property 180 is no reading here",
         temperatureDescriptor({180}),
         nvmeHealthLogAnswer(313),
         313 - 273.15,
         {52, 50}},
        {"property -100", temperatureDescriptor({-100}), nvmeHealthLogAnswer(313), 313 - 273.15, {52, 50}},
        {"property fails", std::nullopt, nvmeHealthLogAnswer(318), 318 - 273.15, {52, 50}},
        {"log K 0", std::nullopt, nvmeHealthLogAnswer(0), kNoReading, {52, 50}},
        {"log K 65535 as is", std::nullopt, nvmeHealthLogAnswer(65535), 65535 - 273.15, {52, 50}},
        {"both fail", std::nullopt, std::nullopt, kNoReading, {52, 50}},
        {"log answers only its header", std::nullopt, firstBytes(nvmeHealthLogAnswer(313), 64), kNoReading, {52, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the fixture's state before each row so one row's outcome cannot leak into the
        // next.
        forgetEverything();
        SimDrive drive;
        drive.temperature = c.property;
        drive.healthLog = c.log;
        EXPECT_EQ(run(nvmeTemp, drive), c.expected);
        EXPECT_EQ(propertiesAsked(), c.asked);
        // When the log was asked for, its input must equal nvmeHealthLogRequest byte for byte,
        // with 576 bytes of output room.
        if (c.asked.size() == 2) {
            const sim::IoctlCall& logCall = sim::ioctlLog()[1];
            const auto request = nvmeHealthLogRequest();
            EXPECT_EQ(logCall.in, std::vector<std::uint8_t>(request.begin(), request.end()));
            EXPECT_EQ(logCall.outSize, 576u);
        }
    }
}

}  // namespace
