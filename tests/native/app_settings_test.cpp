// Settings in HKCU\Software\Ondravel.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/sim/sim.h"
#include "tests/support/fresh_process_test.h"

namespace {

using plat::RegRoot;

// Copies raw bytes so a case can store exactly the value it describes; the size cuts a string
// literal before its terminator, so bytesOf("\0\0", 2) is two zero bytes.
std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

class SettingsTest : public FreshProcessTest {};

// With no key at all, each setting comes back as the default passed in, kNoPosition included.
TEST_F(SettingsTest, MissingKeyGivesEveryDefault) {
    EXPECT_EQ(loadSetting(kSettingTopMost, 1), 1u);
    EXPECT_EQ(loadSetting(kSettingShowWidget, 1), 1u);
    EXPECT_EQ(loadSetting(kSettingX, kNoPosition), kNoPosition);
    EXPECT_EQ(loadSetting(kSettingY, kNoPosition), kNoPosition);
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, kSettingsKey)) << "reading must not create the key";
}

// Only a REG_DWORD of exactly four bytes is read; every other type or size falls back to the
// default 1, which is why only the two dword cases expect their stored value.
TEST_F(SettingsTest, OnlyFourByteDwordsAreRead) {
    const std::uint64_t eightBytes = 7;
    const std::uint32_t two = 2;
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"dword 0", sim::kRegDword, bytesOf("\0\0\0\0", 4), 0},
        {"dword 2 (any non-zero is on)", sim::kRegDword, bytesOf(&two, 4), 2},
        {"string instead of a number", sim::kRegSz, bytesOf(L"0", sizeof(L"0")), 1},
        {"binary of four bytes", sim::kRegBinary, bytesOf("\0\0\0\0", 4), 1},
        {"qword", sim::kRegQword, bytesOf(&eightBytes, 8), 1},
        {"dword with too few bytes", sim::kRegDword, bytesOf("\0\0", 2), 1},
        {"dword with too many bytes", sim::kRegDword, bytesOf(&eightBytes, 8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same value, so no case sees an earlier one's data.
        sim::setRegistryValue(RegRoot::CurrentUser, kSettingsKey, kSettingTopMost, c.type, c.data);
        EXPECT_EQ(loadSetting(kSettingTopMost, 1), c.expected);
    }
}

TEST_F(SettingsTest, CoordinatesKeepTheirSign) {
    saveSetting(kSettingX, static_cast<std::uint32_t>(-1000));
    saveSetting(kSettingY, static_cast<std::uint32_t>(-5));
    EXPECT_EQ(static_cast<std::int32_t>(loadSetting(kSettingX, kNoPosition)), -1000);
    EXPECT_EQ(static_cast<std::int32_t>(loadSetting(kSettingY, kNoPosition)), -5);
    const auto stored = sim::registryValue(RegRoot::CurrentUser, kSettingsKey, kSettingX);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, sim::kRegDword);
    // -1000 is stored as its 32-bit two's-complement pattern 0xFFFFFC18, written least significant
    // byte first.
    EXPECT_EQ(stored->data, (std::vector<std::uint8_t>{0x18, 0xFC, 0xFF, 0xFF}));
}

TEST_F(SettingsTest, FirstWriteCreatesTheKeyAndDeniedWritesAreSilent) {
    saveSetting(kSettingShowWidget, 0);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 0u);

    // Once writes are denied, saveSetting must fail without any report; the earlier 0 stays, and
    // loadSetting returns it rather than the default 1.
    sim::denyRegistryWrites(RegRoot::CurrentUser, kSettingsKey, true);
    saveSetting(kSettingShowWidget, 1);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kSettingsKey, kSettingShowWidget), 0u);
    EXPECT_EQ(loadSetting(kSettingShowWidget, 1), 0u);
}

}  // namespace
