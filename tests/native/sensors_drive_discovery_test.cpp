// Finding the drives: descriptor bytes, bus labels, sizes, and the one look
// at the storage counters.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/sim/sim.h"
#include "sensors/drive_discovery.h"
#include "sensors/drive_temps.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "sensors_fixture.h"
#include "sensors_source_fixtures.h"

namespace {

using fixtures::deviceDescriptor;
using fixtures::put32;

DeviceDescription parse(const std::vector<std::uint8_t>& bytes) {
    return parseDeviceDescriptor(bytes.data(), bytes.size());
}

// Each row builds a descriptor with bus type 11 and its own product text. The model keeps that
// text minus trailing blanks and trailing controls, and each inner control becomes one blank. For
// example, in "ST1000\r\n  Drive9" the CR and LF add two blanks to the two already there, giving
// four. Bytes from 0x80 up, C1 controls among them, are first mapped through the code page.
TEST(ParseDeviceDescriptor, ReadsBusTypeAndTrimmedProductId) {
    const struct {
        const char* what;
        std::string product;
        std::wstring model;
    } cases[] = {
        {"three trailing blanks", "CT500MX500SSD1   ", L"CT500MX500SSD1"},
        {"inner blanks stay", "Samsung SSD 860 EVO 500GB", L"Samsung SSD 860 EVO 500GB"},
        {"all blanks", "        ", L""},
        {"only U+0020 is trimmed", "WDC WD10\xA0 ", L"WDC WD10\u00A0"},
        {"leading blanks stay", "  ST1000DM010", L"  ST1000DM010"},
        {"non-ASCII byte through the code page (ISO-8859-1 here)", "ST\xE9 X", L"ST\u00E9 X"},
        // A device's text must not break the line it is shown in.
        {"line break inside", "ST1000\r\n  Drive9 : forged", L"ST1000    Drive9 : forged"},
        {"tab and other controls inside", "WDC\tWD10\x1B[0m\x7F", L"WDC WD10 [0m"},
        {"controls at the end go with the trailing blanks", "WDC WD10\t \r\n", L"WDC WD10"},
        {"C1 controls (NEL) through the code page", "ST\x85X\x9B", L"ST X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceDescription d = parse(deviceDescriptor(11, c.product, "ATA", "S3Z9NB0K"));
        EXPECT_EQ(d.busType, 11u);
        EXPECT_EQ(d.model, c.model);
    }
}

// Zero, and offsets that point outside the returned bytes, leave the model empty, while the bus
// type is still read.
TEST(ParseDeviceDescriptor, ProductIdOffsetOutsideTheAnswerGivesNoModel) {
    const struct {
        const char* what;
        std::uint32_t offset;
    } cases[] = {
        {"offset 0", 0},
        {"offset 1024", 1024},
        {"offset far out", 0xFFFFFFFFu},
        {"beyond the returned bytes", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = deviceDescriptor(17, "Samsung SSD 980 PRO 1TB");
        // Byte 16 holds the product-id offset.
        put32(bytes, 16, c.offset);
        const DeviceDescription d = parse(bytes);
        EXPECT_EQ(d.busType, 17u);
        EXPECT_EQ(d.model, L"");
    }
}

TEST(ParseDeviceDescriptor, ProductIdRunsOnlyToTheEndOfTheReturnedBytes) {
    // The device answered 40 fixed bytes and "KINGSTON" without its NUL; the
    // caller's buffer holds other bytes after that which must not be read.
    std::vector<std::uint8_t> buffer(40, 0);
    // The fixed part has 40 in its first word. The product-id offset at byte 16 points just past
    // the 40 fixed bytes, and bus type 11 sits at byte 28.
    put32(buffer, 0, 40);
    put32(buffer, 16, 40);
    put32(buffer, 28, 11);
    const std::string product = "KINGSTON";
    buffer.insert(buffer.end(), product.begin(), product.end());
    // The returned count ends right after the product text, and no NUL separates it from the bytes
    // that follow, so only this count stops the model there.
    const std::size_t returned = buffer.size();
    const std::string after = "SA400S37 leftover";
    buffer.insert(buffer.end(), after.begin(), after.end());

    const DeviceDescription d = parseDeviceDescriptor(buffer.data(), returned);
    EXPECT_EQ(d.model, L"KINGSTON");
    EXPECT_EQ(d.busType, 11u);
}

// The bus type fills bytes 28 to 31, so an answer of 31 bytes gives bus type 0 and one of 32 gives
// 11.
TEST(ParseDeviceDescriptor, ShortAnswersGiveOnlyWhatTheyHold) {
    const std::vector<std::uint8_t> full = deviceDescriptor(11, "CT500MX500SSD1");
    const struct {
        const char* what;
        std::size_t returned;
        std::uint32_t busType;
    } cases[] = {
        {"nothing", 0, 0},
        {"header only", 8, 0},
        {"offsets but no bus type", 31, 0},
        {"up to the bus type", 32, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceDescription d = parseDeviceDescriptor(full.data(), c.returned);
        EXPECT_EQ(d.busType, c.busType);
        EXPECT_EQ(d.model, L"");  // the product id lies beyond every one of these
    }
}

// Zeroing the 40 fixed bytes and setting the offset to 40 leaves 984 bytes of product text with no
// NUL, and the model is cut to 256 characters. The zeroed bytes also give bus type 0.
TEST(ParseDeviceDescriptor, ModelIsAtMost256Characters) {
    std::vector<std::uint8_t> bytes(1024, 'X');
    std::fill(bytes.begin(), bytes.begin() + 40, 0);
    put32(bytes, 16, 40);
    EXPECT_EQ(parse(bytes).model, std::wstring(256, L'X'));
}

// Any number without a name becomes "Bus" followed by the number in decimal, 0, 9 and 18 among
// them.
TEST(BusLabel, NamesKnownBusesAndNumbersTheRest) {
    const struct {
        std::uint32_t busType;
        const wchar_t* label;
    } cases[] = {
        {1, L"SCSI"},  {3, L"ATA"},   {7, L"USB"},  {8, L"RAID"}, {10, L"SAS"},
        {11, L"SATA"}, {17, L"NVMe"}, {0, L"Bus0"}, {9, L"Bus9"}, {18, L"Bus18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busType);
        EXPECT_EQ(busLabel(c.busType), c.label);
    }
}

// ---- Discovery over the simulated machine ------------------------------------

std::vector<std::uint8_t> lengthBytes(std::int64_t length) {
    // Writes 8 bytes, least significant first. The value is cast to unsigned first, so the right
    // shifts are defined for any length.
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    return bytes;
}

// Registers a simulated drive at the path for `index`. It answers the description query with
// `description` and the length query with `length`. With `opensReadWrite` false it accepts only
// the read-only open, as the open test below relies on.
void addDrive(std::int32_t index, std::vector<std::uint8_t> description, std::int64_t length,
              bool opensReadWrite = true) {
    const std::wstring path = physicalDrivePath(index);
    sim::Device device;
    device.opensReadWrite = opensReadWrite;
    sim::addDevice(path, device);
    // The description answers StorageDeviceProperty (0) only; these drives
    // report no temperature property and no health log.
    sim::device(path)->ioctls[win::kIoctlStorageQueryProperty] =
        [bytes = std::move(description)](const std::vector<std::uint8_t>& in, std::uint32_t) {
            // The first four input bytes carry the property id, and any other id, such as a
            // temperature property, gets a failed answer.
            const bool deviceProperty = in.size() >= 4 && in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] == 0;
            return deviceProperty ? sim::IoctlAnswer{true, bytes} : sim::IoctlAnswer{false, {}};
        };
    sim::answerIoctl(path, win::kIoctlDiskGetLengthInfo, lengthBytes(length));
}

using DiscoveryTest = SensorsTest;

// Drive 2 is absent, yet discovery still reaches drive 3, and each entry keeps its own number.
// Sizes are bytes divided by 10^9, so 500107862016 gives 500.107862016.
TEST_F(DiscoveryTest, GapsInDriveNumbersAreKept) {
    addDrive(0, deviceDescriptor(17, "Samsung SSD 980 PRO 1TB"), 1000204886016);
    addDrive(1, deviceDescriptor(11, "CT500MX500SSD1   "), 500107862016);
    addDrive(3, deviceDescriptor(7, "Ultra Fit"), 30752636928);

    discoverDrives();

    ASSERT_EQ(g_drives.size(), 3u);
    const struct {
        std::int32_t index;
        const wchar_t* model;
        const wchar_t* bus;
        double sizeGB;
    } expected[] = {
        {0, L"Samsung SSD 980 PRO 1TB", L"NVMe", 1000.204886016},
        {1, L"CT500MX500SSD1", L"SATA", 500.107862016},
        {3, L"Ultra Fit", L"USB", 30.752636928},
    };
    for (std::size_t i = 0; i < g_drives.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_drives[i].index, expected[i].index);
        EXPECT_EQ(g_drives[i].model, expected[i].model);
        EXPECT_EQ(g_drives[i].bus, expected[i].bus);
        EXPECT_DOUBLE_EQ(g_drives[i].sizeGB, expected[i].sizeGB);
        EXPECT_EQ(g_drives[i].temp, kNoReading);  // no direct source answers here
    }
    // Every handle discovery opened is closed again before it returns.
    EXPECT_EQ(sim::openDeviceHandles(), 0);
}

// Only the description and length queries are kept from the log, in the order they were sent.
TEST_F(DiscoveryTest, SendsTheDescriptionAndLengthRequestsAsTheDriverExpects) {
    addDrive(2, deviceDescriptor(11, "ST2000DM008"), 2000398934016);
    discoverDrives();

    std::vector<sim::IoctlCall> calls;
    for (const auto& call : sim::ioctlLog()) {
        // The temperature queries that follow are the sources' own business.
        const bool description = call.code == win::kIoctlStorageQueryProperty && call.in.size() >= 4 &&
                                 call.in[0] == 0 && call.in[1] == 0 && call.in[2] == 0 && call.in[3] == 0;
        if (description || call.code == win::kIoctlDiskGetLengthInfo) {
            calls.push_back(call);
        }
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, L"\\\\.\\PhysicalDrive2");
    EXPECT_EQ(calls[0].code, win::kIoctlStorageQueryProperty);
    // The description query sends twelve zero bytes (property id 0, then eight more zeros) and
    // leaves room for a 1024-byte answer. The length query sends nothing and takes 8 bytes.
    EXPECT_EQ(calls[0].in, std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(calls[0].outSize, 1024u);
    EXPECT_EQ(calls[1].code, win::kIoctlDiskGetLengthInfo);
    EXPECT_TRUE(calls[1].in.empty());
    EXPECT_EQ(calls[1].outSize, 8u);
}

// Drive 5 refuses read-write access, so it is found only through the read-only retry.
TEST_F(DiscoveryTest, OpensEveryCandidateReadWriteThenReadOnly) {
    addDrive(5, deviceDescriptor(3, "WDC WD5000AAKX"), 500107862016, /*opensReadWrite=*/false);

    discoverDrives();

    ASSERT_EQ(g_drives.size(), 1u);
    EXPECT_EQ(g_drives[0].index, 5);
    EXPECT_EQ(g_drives[0].model, L"WDC WD5000AAKX");
    EXPECT_EQ(g_drives[0].bus, L"ATA");
    EXPECT_DOUBLE_EQ(g_drives[0].sizeGB, 500.107862016);

    // 16 candidates; each missing one is tried both ways, drive 5 too.
    const auto& opens = sim::deviceOpenLog();
    // Candidates 0 to 15 are opened in order, read-write first and then read-only, and only drive
    // 5's read-only open succeeds.
    ASSERT_EQ(opens.size(), 32u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(i);
        EXPECT_EQ(opens[2 * i].path, path);
        EXPECT_EQ(opens[2 * i].access, win::kGenericRead | win::kGenericWrite);
        EXPECT_EQ(opens[2 * i + 1].path, path);
        EXPECT_EQ(opens[2 * i + 1].access, win::kGenericRead);
        EXPECT_EQ(opens[2 * i + 1].ok, i == 5);
    }
}

// A drive that opens but answers neither query is still listed, with fallback values in every
// field.
TEST_F(DiscoveryTest, FailedQueriesGiveBus0NoModelAndNoSize) {
    const std::wstring path = physicalDrivePath(0);
    sim::addDevice(path, sim::Device{});
    sim::failIoctl(path, win::kIoctlStorageQueryProperty);
    sim::failIoctl(path, win::kIoctlDiskGetLengthInfo);

    discoverDrives();

    ASSERT_EQ(g_drives.size(), 1u);
    EXPECT_EQ(g_drives[0].bus, L"Bus0");
    EXPECT_EQ(g_drives[0].model, L"");
    EXPECT_EQ(g_drives[0].sizeGB, 0.0);
    EXPECT_EQ(g_drives[0].temp, kNoReading);
}

// The length is divided by 10^9, not 2^30, so 2^30 bytes give 1.073741824. An answer shorter than
// the 8 bytes needed leaves the size at 0.
TEST_F(DiscoveryTest, SizeIsInDecimalGigabytes) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> answer;
        double sizeGB;
    } cases[] = {
        {"10^9 bytes", lengthBytes(1000000000), 1.0},
        {"2^30 bytes", lengthBytes(std::int64_t{1} << 30), 1.073741824},
        {"answer shorter than 8 bytes", {0x00, 0xCA, 0x9A, 0x3B}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share one test, so each row starts again from an empty machine and an empty drive
        // list.
        forgetEverything();
        const std::wstring path = physicalDrivePath(0);
        sim::addDevice(path, sim::Device{});
        sim::answerIoctl(path, win::kIoctlStorageQueryProperty, deviceDescriptor(11, "X"));
        sim::answerIoctl(path, win::kIoctlDiskGetLengthInfo, c.answer);

        discoverDrives();

        ASSERT_EQ(g_drives.size(), 1u);
        EXPECT_DOUBLE_EQ(g_drives[0].sizeGB, c.sizeGB);
    }
}

// The list is emptied when discovery starts, so the stale entry goes even though no drive is
// found.
TEST_F(DiscoveryTest, StartsAfreshAndFindsNothingWithoutDrives) {
    g_drives = {DriveInfo{}};
    discoverDrives();
    EXPECT_TRUE(g_drives.empty());
}

TEST_F(DiscoveryTest, OneShotStorageLookDoesNotSeedTheRefreshCache) {
    addDrive(0, deviceDescriptor(11, "CT500MX500SSD1"), 500107862016);
    // This baseline count of clock reads serves both checks below.
    const int clockReads = sim::tickCountReads();

    discoverDrives();

    // A seeded cache would carry a fetch time, and discovery never reads the
    // clock.
    EXPECT_EQ(sim::tickCountReads(), clockReads);
    // So the first drive pass, still without a reading, fetches for itself.
    refreshDriveTemps();
    EXPECT_EQ(sim::tickCountReads(), clockReads + 1);
}

// A drive added later is seen only after requestDriveRediscovery. Several requests before one pass
// lead to one discovery, which also clears the request.
TEST_F(DiscoveryTest, ARequestedRediscoveryTakesTheNextDrivePassOnce) {
    addDrive(0, deviceDescriptor(11, "CT500MX500SSD1"), 500107862016);
    discoverDrives();
    ASSERT_EQ(g_drives.size(), 1u);

    // A disk arrives; without a notice the pass reads the drives it knows.
    addDrive(1, deviceDescriptor(7, "Ultra Fit"), 30752636928);
    refreshDriveTemps();
    EXPECT_EQ(g_drives.size(), 1u);

    // Counts the opens of drive 15, the last candidate. An absent drive is opened twice per
    // discovery, so the count shows how many discoveries ran since the logs were cleared.
    const auto probesOfTheLastCandidate = [] {
        int probes = 0;
        for (const sim::OpenCall& open : sim::deviceOpenLog()) probes += open.path == physicalDrivePath(15) ? 1 : 0;
        return probes;
    };
    // Clearing the logs makes the probe count cover only what follows.
    sim::clearDeviceLogs();
    requestDriveRediscovery();
    requestDriveRediscovery();  // a burst of notices
    refreshDriveTemps();
    ASSERT_EQ(g_drives.size(), 2u);
    EXPECT_EQ(g_drives[1].model, L"Ultra Fit");
    EXPECT_FALSE(driveRediscoveryRequested());
    EXPECT_EQ(probesOfTheLastCandidate(), 2) << "one discovery: read-write, then read-only";

    sim::clearDeviceLogs();
    refreshDriveTemps();
    EXPECT_EQ(probesOfTheLastCandidate(), 0) << "the next pass reads the drives it knows";
    EXPECT_EQ(sim::openDeviceHandles(), 0);
}

}  // namespace
