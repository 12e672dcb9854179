/*
 * Checks the short widget lines that widgetLines() builds from the sensor globals: g_gpu and
 * g_gpuTemp, g_drives and g_acpi. Each test sets these globals directly and then calls
 * widgetLines(). The helpers reduce the returned lines to their texts, or to text and colour
 * pairs, so that a whole list is compared in one expectation. The cases cover which sources
 * produce lines and in what order (GPU, then drives, then one board line). They also cover how
 * drive labels are chosen, how missing or out-of-range readings and colours show, and the single
 * fallback line when no source exists.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/widget_lines.h"
#include "sensors/readings.h"
#include "sensors/refresh_cycle.h"
#include "tests/support/drive_records.h"
#include "tests/support/fresh_process_test.h"

namespace {

int s_gpuDevice;  // its address stands for an NVML device handle

class WidgetLinesTest : public FreshProcessTest {};

using test_support::drive;

// Five drives in a fixed order. The table test takes the first N of them, so its drive lines
// always begin NVMe, SSD, USB.
const std::vector<DriveInfo> kFiveDrives = {
    drive(0, L"NVMe", 41.0), drive(1, L"SATA", 38.0), drive(2, L"USB", 30.0),
    drive(3, L"SAS", 33.0),  drive(4, L"ATA", 35.0),
};

// Keeps only each line's text, so that EXPECT_EQ compares whole lists and prints them on failure.
std::vector<std::wstring> texts(const std::vector<Line>& lines) {
    std::vector<std::wstring> out;
    for (const Line& line : lines) out.push_back(line.text);
    return out;
}

using Shown = std::vector<std::pair<std::wstring, plat::Color>>;

// Pairs each line's text with its colour, so that one comparison checks both.
Shown shown(const std::vector<Line>& lines) {
    Shown out;
    for (const Line& line : lines) out.emplace_back(line.text, line.color);
    return out;
}

TEST_F(WidgetLinesTest, LinesPerCombinationOfSources) {
    struct Case {
        const char* name;
        bool gpu;
        std::size_t driveCount;
        bool zones;
        std::vector<std::wstring> expected;
    };
    // The expectations never show more than four lines, and the board line keeps its last place.
    // With GPU and zones only two drives fit: "GPU, five drives, zones" gives GPU, NVMe, SSD, MB.
    // Without zones, three drives fit.
    const Case cases[] = {
        {"GPU, five drives, zones",
         true,
         5,
         true,
         {L"GPU   52\u2103", L"NVMe  41\u2103", L"SSD  38\u2103", L"MB    40\u2103"}},
        {"five drives, zones",
         false,
         5,
         true,
         {L"NVMe  41\u2103", L"SSD  38\u2103", L"USB  30\u2103", L"MB    40\u2103"}},
        {"GPU only", true, 0, false, {L"GPU   52\u2103"}},
        {"one drive", false, 1, false, {L"NVMe  41\u2103"}},
        {"zones only", false, 0, true, {L"MB    40\u2103"}},
        {"nothing", false, 0, false, {L"温度取得なし"}},
        {"GPU, two drives", true, 2, false, {L"GPU   52\u2103", L"NVMe  41\u2103", L"SSD  38\u2103"}},
        {"GPU, three drives, zones",
         true,
         3,
         true,
         {L"GPU   52\u2103", L"NVMe  41\u2103", L"SSD  38\u2103", L"MB    40\u2103"}},
        {"three drives", false, 3, false, {L"NVMe  41\u2103", L"SSD  38\u2103", L"USB  30\u2103"}},
        {"GPU, zones", true, 0, true, {L"GPU   52\u2103", L"MB    40\u2103"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets state before each case. Only the true branch assigns g_gpu, so without this reset
        // a GPU from an earlier case would carry into a case with gpu false.
        resetSensorState();
        if (c.gpu) {
            g_gpu = &s_gpuDevice;
            g_gpuTemp = 52.0;
        }
        // Takes a prefix of kFiveDrives of length driveCount. The cast is needed because size_t
        // cannot be added to the iterator directly, and a count of 0 leaves g_drives empty.
        g_drives.assign(kFiveDrives.begin(), kFiveDrives.begin() + static_cast<std::ptrdiff_t>(c.driveCount));
        // The second zone is hotter, yet every expected board line reads 40, which is 40.05
        // rounded from the first zone.
        if (c.zones) g_acpi = {{L"ACPI TZ00_0", 40.05}, {L"ACPI TZ01_0", 61.05}};
        EXPECT_EQ(texts(widgetLines()), c.expected);
    }
}

TEST_F(WidgetLinesTest, DriveLabelsRenameOnlySata) {
    struct Case {
        const wchar_t* bus;
        const wchar_t* expected;
    };
    // Only the exact text "SATA" becomes "SSD". "sata" and "SATA2" stay as given, so the match is
    // case-sensitive and whole-word. Every other bus name is shown unchanged.
    const Case cases[] = {
        {L"NVMe", L"NVMe  44\u2103"},   {L"SATA", L"SSD  44\u2103"},    {L"USB", L"USB  44\u2103"},
        {L"SAS", L"SAS  44\u2103"},     {L"ATA", L"ATA  44\u2103"},     {L"SCSI", L"SCSI  44\u2103"},
        {L"RAID", L"RAID  44\u2103"},   {L"Bus17", L"Bus17  44\u2103"}, {L"sata", L"sata  44\u2103"},
        {L"SATA2", L"SATA2  44\u2103"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.bus)));
        g_drives = {drive(0, c.bus, 44.0)};
        const std::vector<Line> lines = widgetLines();
        // ASSERT stops the case before lines[0] is read if no line came back.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.expected);
    }
}

TEST_F(WidgetLinesTest, MissingReadingsKeepTheirLineInGrey) {
    g_gpu = &s_gpuDevice;
    g_gpuTemp = kNoReading;
    // The 150.0 reading on the NVMe drive shows "--" and is grey, like a missing reading. The USB
    // drive gets no line, because the GPU and board lines leave room for only two drives.
    g_drives = {drive(0, L"SATA", kNoReading), drive(1, L"NVMe", 150.0), drive(2, L"USB", 30.0)};
    g_acpi = {{L"ACPI TZ00_0", 45.05}};
    const Shown expected = {{L"GPU   --\u2103", 0xC8C8C8},
                            {L"SSD  --\u2103", 0xC8C8C8},
                            {L"NVMe  --\u2103", 0xC8C8C8},
                            {L"MB    45\u2103", 0xF5EEEB}};
    EXPECT_EQ(shown(widgetLines()), expected);
}

TEST_F(WidgetLinesTest, ColoursFollowTheUnroundedReading) {
    g_gpu = &s_gpuDevice;
    g_gpuTemp = 85.0;
    // 84.6 prints as 85, like the GPU's 85.0, but gets a different colour. 74.9 prints as 75 yet
    // keeps the board line's colour. So the colour is taken from the reading before rounding.
    g_drives = {drive(0, L"NVMe", 84.6), drive(1, L"SATA", 74.9)};
    // A negative zone reading is still shown: -12.05 rounds to -12.
    g_acpi = {{L"ACPI TZ00_0", -12.05}};
    const Shown expected = {{L"GPU   85\u2103", 0x6E78FF},
                            {L"NVMe  85\u2103", 0x64BEFF},
                            {L"SSD  75\u2103", 0xF5EEEB},
                            {L"MB    -12\u2103", 0xF5EEEB}};
    EXPECT_EQ(shown(widgetLines()), expected);
}

TEST_F(WidgetLinesTest, BoardLineIsTheFirstZoneNotTheHottest) {
    g_acpi = {{L"ACPI TZ00_0", 40.05}, {L"ACPI TZ01_0", 95.05}, {L"ACPI CPUZ", 88.05}};
    EXPECT_EQ(shown(widgetLines()), (Shown{{L"MB    40\u2103", 0xF5EEEB}}));
}

TEST_F(WidgetLinesTest, FallbackLineIsGreyWithoutUnit) {
    // 温度取得なし, spelled out so that a source read in the wrong encoding shows
    EXPECT_EQ(shown(widgetLines()), (Shown{{L"\u6E29\u5EA6\u53D6\u5F97\u306A\u3057", 0xC8C8C8}}));
}

}  // namespace
