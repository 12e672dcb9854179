// The temperature detail report: fixed texts for missing sources, one line per
// GPU, drive and zone, and the shared temperature text.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "reports/reports.h"
#include "sensors/readings.h"
#include "sensors_fixture.h"

namespace {

// Used as a reading that must show dashes, like kNoReading.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// This fixed note ends every report. It begins with an empty line.
const std::wstring kNote =
    L"\r\n※ CPUの「コア温度」はカーネルドライバが必要なため、この軽量版では\r\n"
    L"   ACPIサーマルゾーン（CPU付近のマザーボード側センサー）で代用しています。\r\n";

using TempReportTest = SensorsTest;

TEST_F(TempReportTest, NothingFoundGivesEveryFixedLine) {
    sim::setLocalTime({2026, 3, 14, 15, 9, 26});
    // Each of the three sections prints its own placeholder line when its source is empty. The
    // sections always come in the order GPU, storage, board, and the stamp comes from the
    // simulated local time.
    EXPECT_EQ(buildTempReport(),
              L"温度詳細  (2026/03/14 15:09:26)\r\n"
              L"\r\n"
              L"[GPU]\r\n"
              L"  (NVIDIA GPU / NVML が見つかりません)\r\n"
              L"\r\n"
              L"[ストレージ]\r\n"
              L"  (ドライブが見つかりません)\r\n"
              L"\r\n"
              L"[マザーボード / ACPI サーマルゾーン]\r\n"
              L"  (ACPI温度センサーが取得できませんでした)\r\n" +
                  kNote);
}

TEST_F(TempReportTest, EveryReadingInItsOwnLineInStoredOrder) {
    sim::setLocalTime({2025, 12, 31, 23, 59, 58});
    // The GPU line is built from g_gpuName and g_gpuTemp alone; g_gpu is not set in this test.
    g_gpuName = L"Ondravel RTX 9070";
    g_gpuTemp = 61.0;
    // Drive 1 failed at discovery: the numbers are printed as stored, and the
    // list is not sorted.
    g_drives = {
        {2, L"Fast NVMe SSD 2TB", L"NVMe", 2000.398934016, 44.85},
        {0, L"", L"SATA", 1000.2, 38.0},
    };
    // Zones are printed under their full names, in stored order, and rounded: 47.85 becomes 48.
    g_acpi = {{L"ACPI TZ01", 47.85}, {L"ACPI TZ00_0", 27.85}};
    EXPECT_EQ(buildTempReport(),
              L"温度詳細  (2025/12/31 23:59:58)\r\n"
              L"\r\n"
              L"[GPU]\r\n"
              L"  Ondravel RTX 9070 : 61 ℃\r\n"
              L"\r\n"
              L"[ストレージ]\r\n"
              L"  Drive2 Fast NVMe SSD 2TB (NVMe, 2000 GB) : 45 ℃\r\n"
              L"  Drive0  (SATA, 1000 GB) : 38 ℃\r\n"
              L"\r\n"
              L"[マザーボード / ACPI サーマルゾーン]\r\n"
              L"  ACPI TZ01 : 48 ℃\r\n"
              L"  ACPI TZ00_0 : 28 ℃\r\n" +
                  kNote);
}

TEST_F(TempReportTest, TheUnitIsTheSingleCelsiusCharacterAfterOneSpace) {
    g_gpuName = L"G";
    g_gpuTemp = 50.0;
    const std::wstring text = buildTempReport();
    EXPECT_NE(text.find(L"  G : 50 \u2103\r\n"), std::wstring::npos);
    // The degree sign U+00B0 must not appear anywhere in the text.
    EXPECT_EQ(text.find(L"\u00B0"), std::wstring::npos);
}

TEST_F(TempReportTest, ANamedGpuWithoutReadingKeepsItsLineWithDashes) {
    g_gpuName = L"Ondravel Test GPU";
    g_gpuTemp = kNoReading;
    const std::wstring text = buildTempReport();
    EXPECT_NE(text.find(L"[GPU]\r\n  Ondravel Test GPU : -- ℃\r\n\r\n"), std::wstring::npos);
    // A named GPU never falls back to the placeholder line, even without a reading.
    EXPECT_EQ(text.find(L"NVML"), std::wstring::npos);
}

TEST_F(TempReportTest, DriveAndZoneTemperaturesOutsideTheWindowShowDashes) {
    const struct {
        double t;
        // A reading is shown only when it lies strictly between -50 and 150. Halves round away
        // from zero: 149.5 becomes 150 and -49.5 becomes -50. NaN and kNoReading also give dashes,
        // and the same rule holds for drives and zones.
        const wchar_t* shown;
    } cases[] = {
        {150.0, L"--"},  {-50.0, L"--"},  {kNaN, L"--"},   {kNoReading, L"--"},
        {149.4, L"149"}, {149.5, L"150"}, {-49.5, L"-50"}, {0.0, L"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        g_drives = {{1, L"Disk", L"USB", 64.0, c.t}};
        g_acpi = {{L"ACPI Z", c.t}};
        const std::wstring text = buildTempReport();
        EXPECT_NE(text.find(L"  Drive1 Disk (USB, 64 GB) : " + std::wstring(c.shown) + L" ℃\r\n"), std::wstring::npos);
        EXPECT_NE(text.find(L"  ACPI Z : " + std::wstring(c.shown) + L" ℃\r\n"), std::wstring::npos);
    }
}

TEST_F(TempReportTest, CapacityIsPrintedInDecimalGigabytesWithoutDecimals) {
    const struct {
        double sizeGB;
        const wchar_t* shown;
    } cases[] = {{1000.2, L"1000"}, {256.06, L"256"}, {499.6, L"500"}, {0.0, L"0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeGB);
        g_drives = {{0, L"M", L"SATA", c.sizeGB, 30.0}};
        EXPECT_NE(buildTempReport().find(L"(SATA, " + std::wstring(c.shown) + L" GB)"), std::wstring::npos);
    }
}

// The year is padded to four digits, so a three-digit year gains a leading zero. Every other field
// is padded to two digits.
TEST_F(TempReportTest, TimeStampIsZeroPaddedAndTakenAtEachBuild) {
    const struct {
        plat::LocalTime time;
        const wchar_t* header;
    } cases[] = {
        {{2026, 1, 5, 9, 3, 7}, L"温度詳細  (2026/01/05 09:03:07)\r\n\r\n"},
        {{2026, 10, 15, 0, 0, 0}, L"温度詳細  (2026/10/15 00:00:00)\r\n\r\n"},
        {{999, 12, 31, 23, 59, 59}, L"温度詳細  (0999/12/31 23:59:59)\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month);
        sim::setLocalTime(c.time);
        // rfind with position 0 finds the header only at the start, so this is a prefix test.
        EXPECT_EQ(buildTempReport().rfind(c.header, 0), 0u);
    }
}

TEST_F(TempReportTest, EveryLineEndsWithCarriageReturnLineFeed) {
    g_gpuName = L"G";
    g_drives = {{0, L"M", L"SATA", 1.0, 30.0}};
    g_acpi = {{L"ACPI Z", 30.0}};
    const std::wstring text = buildTempReport();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
    // Every LF must follow a CR and every CR must precede an LF, so no bare line break slips in.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == L'\r') << "bare LF at " << i;
        }
        if (text[i] == L'\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == L'\n') << "bare CR at " << i;
        }
    }
}

}  // namespace
