// The PC hardware report: registry strings read only when they are
// plain, terminated text of a sane size, the processor records walked within
// their bytes, sizes in 2^30-byte units converted as unsigned, and the lines
// that are left out when their source says nothing.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "reports/reports.h"
#include "sensors/readings.h"
#include "sensors_fixture.h"

namespace {

using plat::RegRoot;

// Registry paths under LocalMachine that the report reads: the OS naming values, the first
// processor's name string, and the model, board and BIOS strings.
const std::wstring kVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const std::wstring kCpuKey = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
const std::wstring kBiosKey = L"HARDWARE\\DESCRIPTION\\System\\BIOS";

// Writes a plain string value under LocalMachine, where the report's registry reads look.
void machineString(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    sim::setRegistryString(RegRoot::LocalMachine, path, name, text);
}

// Raw registry data made of these wide units, exactly as given (no zero is
// added), plus `extraBytes` stray bytes.
std::vector<std::uint8_t> wideBytes(const std::wstring& units, std::size_t extraBytes = 0) {
    // The stray bytes are filled with 0x41 rather than zero, so they can never act as a
    // terminator. The wide units are then copied over the front of the buffer.
    std::vector<std::uint8_t> bytes(units.size() * sizeof(wchar_t) + extraBytes, 0x41);
    std::memcpy(bytes.data(), units.data(), units.size() * sizeof(wchar_t));
    return bytes;
}

// One processor-core record as the system lays it out: relationship 0
// (RelationProcessorCore), its total size, then the body.
void appendCoreRecord(std::vector<std::uint8_t>& out, std::uint32_t size, std::size_t bodyBytes) {
    const std::size_t at = out.size();
    // Adds the 8 header bytes (relationship, then size) plus the body. The bytes are zero-filled,
    // so the relationship field reads 0.
    out.resize(at + 8 + bodyBytes, 0);
    // The size is written at offset 4 independently of how many bytes were appended. This lets a
    // test declare a size that disagrees with the bytes actually present.
    std::memcpy(out.data() + at + 4, &size, sizeof size);
}

std::vector<std::uint8_t> wellFormedCores(int count) {
    std::vector<std::uint8_t> out;
    // 48 is 8 header bytes plus 40 body bytes, so each record's declared size matches its bytes
    // exactly.
    for (int i = 0; i < count; ++i) appendCoreRecord(out, 48, 40);
    return out;
}

bool contains(const std::wstring& text, const std::wstring& piece) { return text.find(piece) != std::wstring::npos; }

class SpecReportTest : public SensorsTest {
protected:
    // A typical desktop: every value present.
    static void fullMachine() {
        sim::setComputerName(L"DESKTOP-ODV");
        machineString(kVersionKey, L"ProductName", L"Windows 10 Pro");
        machineString(kVersionKey, L"DisplayVersion", L"23H2");
        machineString(kVersionKey, L"CurrentBuild", L"22631");
        // The trailing spaces are kept as they are in the CPU line of the report.
        machineString(kCpuKey, L"ProcessorNameString", L"Ondravel Core 9 7900X 12-Core Processor     ");
        sim::setLogicalProcessorCount(24);
        sim::setProcessorCoreRecords(wellFormedCores(12));
        sim::setTotalPhysicalMemory(34359738368ull);  // 32 GiB
        machineString(kBiosKey, L"SystemManufacturer", L"Maker Inc.");
        machineString(kBiosKey, L"SystemProductName", L"Tower 5");
        machineString(kBiosKey, L"BaseBoardManufacturer", L"Board Co.");
        machineString(kBiosKey, L"BaseBoardProduct", L"B650 PRO");
        machineString(kBiosKey, L"BIOSVersion", L"1.42");
        machineString(kBiosKey, L"BIOSReleaseDate", L"03/01/2025");
        // The second adapter is the software renderer, which gets no GPU line. 17163091968 bytes
        // is about 15.98 in units of 2^30 and shows as 16.0.
        sim::setAdapters(std::vector<plat::AdapterDesc>{
            {L"Ondravel RTX 9070", 0x10DE, 17163091968ull},
            {L"Microsoft Basic Render Driver", 0x1414, 0},
        });
        // The fields are index, model, bus, size in decimal GB and reading. The second drive has
        // an empty model, so its line has two spaces after the colon, and its index 2 is printed
        // as stored rather than renumbered.
        g_drives = {{0, L"Fast NVMe SSD 2TB", L"NVMe", 2000.398934016, 44.0}, {2, L"", L"USB", 1000.2, kNoReading}};
    }
};

TEST_F(SpecReportTest, FullMachineGivesEveryLineInOrder) {
    fullMachine();
    EXPECT_EQ(buildSpecReport(),
              L"PCスペック詳細\r\n"
              L"\r\n"
              L"コンピューター名 : DESKTOP-ODV\r\n"
              L"OS : Windows 10 Pro 23H2 (Build 22631)\r\n"
              L"CPU : Ondravel Core 9 7900X 12-Core Processor     \r\n"
              L"      物理 12 コア / 論理 24 スレッド\r\n"
              L"メモリ : 32.0 GB\r\n"
              L"機種 : Maker Inc. Tower 5\r\n"
              L"マザーボード : Board Co. B650 PRO\r\n"
              L"BIOS : 1.42 (03/01/2025)\r\n"
              L"GPU : Ondravel RTX 9070 (VRAM 16.0 GB)\r\n"
              L"\r\n"
              L"[ストレージ]\r\n"
              L"  Drive0 : Fast NVMe SSD 2TB (NVMe, 2000 GB)\r\n"
              L"  Drive2 :  (USB, 1000 GB)\r\n");
}

TEST_F(SpecReportTest, BareMachineKeepsTheAlwaysLinesAndEndsWithTheStorageHeading) {
    sim::setComputerName(std::nullopt);
    sim::setLogicalProcessorCount(4);
    sim::setProcessorCoreRecords(std::nullopt);
    sim::setTotalPhysicalMemory(std::nullopt);
    sim::setAdapters(std::nullopt);
    // With nothing known, the computer name, memory, model, board, BIOS and GPU lines vanish. The
    // OS line, the CPU line and the core/thread line stay, with empty fields and 0 cores. The text
    // then ends at the storage heading, because g_drives is empty.
    EXPECT_EQ(buildSpecReport(),
              L"PCスペック詳細\r\n"
              L"\r\n"
              L"OS :   (Build )\r\n"
              L"CPU : \r\n"
              L"      物理 0 コア / 論理 4 スレッド\r\n"
              L"\r\n"
              L"[ストレージ]\r\n");
}

TEST_F(SpecReportTest, MissingDisplayVersionLeavesTwoSpacesBeforeTheBuild) {
    fullMachine();
    sim::deleteRegistryValue(RegRoot::LocalMachine, kVersionKey, L"DisplayVersion");
    // The OS line joins product, display version and build with single spaces, so an empty display
    // version leaves two spaces.
    EXPECT_TRUE(contains(buildSpecReport(), L"\r\nOS : Windows 10 Pro  (Build 22631)\r\n"));
}

TEST_F(SpecReportTest, ModelBoardAndBiosLinesFollowTheirOwnRules) {
    // Each case deletes one BIOS-key value, then looks for a text that must appear and one that
    // must not. Together they show the rules for these lines. The model line needs either the
    // maker or the model. The board line needs the board product. The BIOS line needs the version
    // and prints empty parentheses when the date is missing.
    const struct {
        const char* what;
        const wchar_t* value;  // deleted
        const wchar_t* present;
        const wchar_t* absent;
    } cases[] = {
        {"maker without model", L"SystemProductName", L"\r\n機種 : Maker Inc. \r\n", nullptr},
        {"model without maker", L"SystemManufacturer", L"\r\n機種 :  Tower 5\r\n", nullptr},
        {"board maker without model", L"BaseBoardProduct", nullptr, L"マザーボード"},
        {"board model without maker", L"BaseBoardManufacturer", L"\r\nマザーボード :  B650 PRO\r\n", nullptr},
        {"BIOS date missing", L"BIOSReleaseDate", L"\r\nBIOS : 1.42 ()\r\n", nullptr},
        {"BIOS version missing", L"BIOSVersion", nullptr, L"BIOS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting before each case keeps earlier deletions from adding up.
        forgetEverything();
        fullMachine();
        sim::deleteRegistryValue(RegRoot::LocalMachine, kBiosKey, c.value);
        const std::wstring text = buildSpecReport();
        if (c.present) {
            EXPECT_TRUE(contains(text, c.present));
        }
        if (c.absent) {
            EXPECT_FALSE(contains(text, c.absent));
        }
    }
    // With both the maker and the model gone, the model line disappears entirely.
    forgetEverything();
    fullMachine();
    sim::deleteRegistryValue(RegRoot::LocalMachine, kBiosKey, L"SystemManufacturer");
    sim::deleteRegistryValue(RegRoot::LocalMachine, kBiosKey, L"SystemProductName");
    EXPECT_FALSE(contains(buildSpecReport(), L"機種"));
}

TEST_F(SpecReportTest, SizesAreInUnitsOf2To30ConvertedAsUnsigned) {
    const struct {
        std::uint64_t bytes;
        const wchar_t* shown;
    } cases[] = {
        {17179869184ull, L"16.0"},
        {17163091968ull, L"16.0"},  // 15.98 rounds up
        {8482324480ull, L"7.9"},
        {536870912ull, L"0.5"},
        {0, L"0.0"},
        {9223372036854775808ull, L"8589934592.0"},    // 2^63: not negative
        {18446744073709551615ull, L"17179869184.0"},  // 2^64 - 1
    };
    // Memory and VRAM go through the same conversion: bytes divided by 2^30, shown with one
    // decimal. For example, 8482324480 / 1073741824 is about 7.8998, shown as 7.9. 2^63 would be
    // negative if read as signed, but here gives 8589934592.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        sim::setTotalPhysicalMemory(c.bytes);
        // This adapter is not the software renderer, so it gives exactly one GPU line, which must
        // carry the same figure as memory.
        sim::setAdapters(std::vector<plat::AdapterDesc>{{L"Card", 0x1002, c.bytes}});
        const std::wstring text = buildSpecReport();
        EXPECT_TRUE(contains(text, L"\r\nメモリ : " + std::wstring(c.shown) + L" GB\r\n"));
        EXPECT_TRUE(contains(text, L"\r\nGPU : Card (VRAM " + std::wstring(c.shown) + L" GB)\r\n"));
    }
}

TEST_F(SpecReportTest, AdaptersExceptTheSoftwareRendererInEnumerationOrder) {
    // The software renderer is dropped wherever it sits in the list. Every other adapter keeps its
    // enumeration order, and duplicates are not merged. No factory and no adapters both give no
    // GPU lines.
    const struct {
        const char* what;
        std::optional<std::vector<plat::AdapterDesc>> adapters;
        std::wstring lines;
    } cases[] = {
        {"no factory", std::nullopt, L""},
        {"no adapters", std::vector<plat::AdapterDesc>{}, L""},
        {"software renderer only", std::vector<plat::AdapterDesc>{{L"Microsoft Basic Render Driver", 0x1414, 0}}, L""},
        {"integrated and discrete",
         std::vector<plat::AdapterDesc>{{L"Ondravel Graphics", 0x8086, 1610612736ull},
                                        {L"Microsoft Basic Render Driver", 0x1414, 0},
                                        {L"Ondravel RTX 9070", 0x10DE, 12884901888ull}},
         L"GPU : Ondravel Graphics (VRAM 1.5 GB)\r\nGPU : Ondravel RTX 9070 (VRAM 12.0 GB)\r\n"},
        {"the same card twice stays twice",
         std::vector<plat::AdapterDesc>{{L"Twin", 0x10DE, 1073741824ull}, {L"Twin", 0x10DE, 1073741824ull}},
         L"GPU : Twin (VRAM 1.0 GB)\r\nGPU : Twin (VRAM 1.0 GB)\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The memory line sits between the thread line and the GPU lines, so it is switched off to
        // leave only GPU lines in the slice.
        sim::setTotalPhysicalMemory(std::nullopt);
        sim::setAdapters(c.adapters);
        const std::wstring text = buildSpecReport();
        // The adapters stand between the CPU piece and the storage heading.
        const std::wstring afterCpu = L" スレッド\r\n";
        const std::size_t from = text.find(afterCpu);
        // `to` lands on the CRLF of the blank line before the heading. So the slice keeps each GPU
        // line's own CRLF, and it is empty when no adapter is listed.
        const std::size_t to = text.find(L"\r\n[ストレージ]\r\n");
        ASSERT_NE(from, std::wstring::npos);
        ASSERT_NE(to, std::wstring::npos);
        EXPECT_EQ(text.substr(from + afterCpu.size(), to - from - afterCpu.size()), c.lines);
    }
}

TEST_F(SpecReportTest, CoreRecordsAreCountedOnlyWhileTheyLieWithinTheBuffer) {
    // Builds a buffer from (declared size, body bytes) pairs. Each record takes 8 header bytes
    // plus its body, whatever size it declares.
    auto records = [](std::initializer_list<std::pair<std::uint32_t, std::size_t>> sizes) {
        std::vector<std::uint8_t> out;
        for (const auto& [size, body] : sizes) appendCoreRecord(out, size, body);
        return out;
    };
    // Counting stops at the first record whose declared size is below the 8-byte header (0 or 4)
    // or reaches past the buffer, and the records before it still count. A size of 0xFFFFFFF0
    // counts nothing, and 5 trailing bytes are too few for a header and are ignored.
    const struct {
        const char* what;
        std::optional<std::vector<std::uint8_t>> bytes;
        int cores;
    } cases[] = {
        {"no records", std::nullopt, 0},
        {"one", wellFormedCores(1), 1},
        {"eight", wellFormedCores(8), 8},
        {"records of differing sizes", records({{48, 40}, {80, 72}, {48, 40}}), 3},
        {"size 0 would never move on", records({{48, 40}, {0, 40}, {48, 40}}), 1},
        {"size smaller than the header", records({{48, 40}, {4, 40}}), 1},
        {"last record runs past the end", records({{48, 40}, {48, 20}}), 1},
        {"size far beyond the buffer", records({{0xFFFFFFF0u, 40}}), 0},
        {"trailing bytes too short for a header",
         [] {
             auto b = wellFormedCores(2);
             b.resize(b.size() + 5, 0);
             return b;
         }(),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::setProcessorCoreRecords(c.bytes);
        // The logical count is fixed at 16, so only the core number varies between cases.
        sim::setLogicalProcessorCount(16);
        EXPECT_TRUE(
            contains(buildSpecReport(), L"      物理 " + std::to_wstring(c.cores) + L" コア / 論理 16 スレッド\r\n"));
    }
}

TEST_F(SpecReportTest, ThreadsAreCountedOverEveryProcessorGroup) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> groups;
        int cores;
        const wchar_t* line;
    } cases[] = {
        {"one group", {16}, 8, L"      物理 8 コア / 論理 16 スレッド\r\n"},
        {"two full groups of 64", {64, 64}, 64, L"      物理 64 コア / 論理 128 スレッド\r\n"},
        {"uneven groups, no SMT", {64, 32}, 96, L"      物理 96 コア / 論理 96 スレッド\r\n"},
        {"four groups", {48, 48, 48, 48}, 96, L"      物理 96 コア / 論理 192 スレッド\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The thread count adds up the processors of every group, so {64, 64} gives 128 rather
        // than the first group's 64.
        sim::setProcessorGroups(c.groups);
        sim::setProcessorCoreRecords(wellFormedCores(c.cores));
        EXPECT_TRUE(contains(buildSpecReport(), c.line));
    }
}

TEST_F(SpecReportTest, FirmwareAndAdapterTextCannotBreakOrForgeALine) {
    fullMachine();
    machineString(kCpuKey, L"ProcessorNameString", L"Ondravel\tCore 9\r\n      物理 999 コア");
    machineString(kBiosKey, L"SystemManufacturer", L"Maker\nInc.");
    machineString(kBiosKey, L"BaseBoardProduct", L"B650\u202E ORP");
    machineString(kBiosKey, L"BIOSVersion", L"1.42\r\nGPU : none");
    machineString(kBiosKey, L"BIOSReleaseDate", L"03/01/2025\u2028");
    machineString(kVersionKey, L"ProductName", L"Windows 10 Pro\r");
    sim::setAdapters(std::vector<plat::AdapterDesc>{{L"Ondravel RTX 9070\r\nGPU : Phantom", 0x10DE, 17163091968ull}});
    // Each tab, CR, LF, U+2028 and U+202E becomes one space, so "\r\n" turns into two spaces and
    // no injected text can begin a line. For example, "Windows 10 Pro\r" followed by " 23H2"
    // leaves two spaces. The real core/thread line still reports 12 cores.
    EXPECT_EQ(buildSpecReport(),
              L"PCスペック詳細\r\n"
              L"\r\n"
              L"コンピューター名 : DESKTOP-ODV\r\n"
              L"OS : Windows 10 Pro  23H2 (Build 22631)\r\n"
              L"CPU : Ondravel Core 9        物理 999 コア\r\n"
              L"      物理 12 コア / 論理 24 スレッド\r\n"
              L"メモリ : 32.0 GB\r\n"
              L"機種 : Maker Inc. Tower 5\r\n"
              L"マザーボード : Board Co. B650  ORP\r\n"
              L"BIOS : 1.42  GPU : none (03/01/2025 )\r\n"
              L"GPU : Ondravel RTX 9070  GPU : Phantom (VRAM 16.0 GB)\r\n"
              L"\r\n"
              L"[ストレージ]\r\n"
              L"  Drive0 : Fast NVMe SSD 2TB (NVMe, 2000 GB)\r\n"
              L"  Drive2 :  (USB, 1000 GB)\r\n");
}

TEST_F(SpecReportTest, DriveLinesHaveNoTemperature) {
    // The bus is printed as stored, so "SATA" is not renamed here. A size of 0.0 prints as "0 GB".
    g_drives = {{1, L"Disk A", L"SATA", 1000.2, 40.0}, {3, L"Disk B", L"Bus17", 0.0, kNoReading}};
    const std::wstring text = buildSpecReport();
    const std::wstring tail =
        L"\r\n[ストレージ]\r\n  Drive1 : Disk A (SATA, 1000 GB)\r\n  Drive3 : Disk B (Bus17, 0 GB)\r\n";
    // Guards the substr below against a text shorter than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_FALSE(contains(text, L"℃"));
}

// ---- regReadStr ----------------------------------------------------------------

using RegReadStrTest = SensorsTest;

TEST_F(RegReadStrTest, OnlyPlainTerminatedTextThatFitsIsRead) {
    const std::wstring key = L"HARDWARE\\Test";
    const std::wstring longest(511, L'x');
    // Only REG_SZ is read, and its data may hold at most 512 wide units. 511 characters plus a
    // terminator fit, while 512 characters plus a terminator (513 units) give empty text.
    // Unterminated data of 512 units is read whole. Text ends at the first zero or at the end of
    // the data, and an odd trailing byte is dropped. REG_EXPAND_SZ is rejected, not expanded.
    const struct {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::wstring expected;
    } cases[] = {
        {"REG_SZ", sim::kRegSz, wideBytes(std::wstring(L"Ondravel") + L'\0'), L"Ondravel"},
        {"empty REG_SZ", sim::kRegSz, wideBytes(std::wstring(1, L'\0')), L""},
        {"no data at all", sim::kRegSz, {}, L""},
        {"511 characters fit", sim::kRegSz, wideBytes(longest + L'\0'), longest},
        {"512 characters do not", sim::kRegSz, wideBytes(longest + L"y" + L'\0'), L""},
        {"far too long", sim::kRegSz, wideBytes(std::wstring(4000, L'z') + L'\0'), L""},
        {"text ends at the first zero", sim::kRegSz, wideBytes(std::wstring(L"ab\0cd\0", 6)), L"ab"},
        {"no terminator", sim::kRegSz, wideBytes(L"abc"), L"abc"},
        {"no terminator, buffer full", sim::kRegSz, wideBytes(std::wstring(512, L'q')), std::wstring(512, L'q')},
        {"no terminator, a stray odd byte", sim::kRegSz, wideBytes(L"ab", 1), L"ab"},
        {"REG_EXPAND_SZ", sim::kRegExpandSz, wideBytes(std::wstring(L"%SystemRoot%") + L'\0'), L""},
        {"REG_MULTI_SZ", sim::kRegMultiSz, wideBytes(std::wstring(L"a\0b\0\0", 5)), L""},
        {"REG_BINARY", sim::kRegBinary, wideBytes(std::wstring(L"text") + L'\0'), L""},
        {"REG_DWORD", sim::kRegDword, {1, 0, 0, 0}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::setRegistryValue(RegRoot::LocalMachine, key, L"Value", c.type, c.data);
        EXPECT_EQ(regReadStr(RegRoot::LocalMachine, key, L"Value"), c.expected);
    }
}

// The root, the key and the value name all have to match. Any miss gives empty text rather than an
// error.
TEST_F(RegReadStrTest, MissingKeyOrValueOrOtherRootGivesEmptyText) {
    sim::setRegistryString(RegRoot::LocalMachine, L"SOFTWARE\\A", L"Name", L"value");
    EXPECT_EQ(regReadStr(RegRoot::LocalMachine, L"SOFTWARE\\A", L"Name"), L"value");
    EXPECT_EQ(regReadStr(RegRoot::LocalMachine, L"SOFTWARE\\B", L"Name"), L"");
    EXPECT_EQ(regReadStr(RegRoot::LocalMachine, L"SOFTWARE\\A", L"Other"), L"");
    EXPECT_EQ(regReadStr(RegRoot::CurrentUser, L"SOFTWARE\\A", L"Name"), L"");
}

}  // namespace
