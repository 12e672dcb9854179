// The simulated registry must answer the registry calls as Windows does, or
// the settings code would pass here and fail on a real PC.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/sim.h"
#include "tests/support/fresh_process_test.h"

namespace {

using plat::RegRoot;

// Key and value names are compared without regard to case, so tests reach this key under other
// spellings as well.
const std::wstring kKey = L"Software\\Ondravel";

// wideBytes builds REG_SZ-style raw data: the wide units' bytes followed by strayBytes extra
// bytes. For example, L"ab" with one stray byte gives 2 * sizeof(wchar_t) + 1 bytes.
std::vector<std::uint8_t> wideBytes(const std::wstring& units, std::size_t strayBytes = 0) {
    // The filler is 0x41 and not zero, so stray bytes cannot pass for a terminator.
    std::vector<std::uint8_t> out(units.size() * sizeof(wchar_t) + strayBytes, 0x41);
    // The copy is skipped for an empty string, so memcpy is never called with an empty source.
    if (!units.empty()) std::memcpy(out.data(), units.data(), units.size() * sizeof(wchar_t));
    return out;
}

class SimRegistry : public FreshProcessTest {};

TEST_F(SimRegistry, KeyAndValueNamesIgnoreCaseAndATrailingBackslash) {
    sim::setRegistryString(RegRoot::CurrentUser, kKey, L"Path", L"abc");
    std::wstring text;
    // The limit is counted in bytes, as the 4 * sizeof(wchar_t) further down shows. The key here
    // is spelled in another case and ends with a backslash, and it still finds the value.
    ASSERT_TRUE(plat::readRegistryString(RegRoot::CurrentUser, L"SOFTWARE\\ondravel\\", L"PATH", 64, text));
    EXPECT_EQ(text, L"abc");
    EXPECT_TRUE(plat::registryValueExists(RegRoot::CurrentUser, L"software\\ONDRAVEL", L"path"));
    // Each root is a tree of its own, so the same path under LocalMachine holds nothing.
    EXPECT_FALSE(plat::registryValueExists(RegRoot::LocalMachine, kKey, L"Path")) << "another root";
    EXPECT_FALSE(plat::registryValueExists(RegRoot::CurrentUser, kKey, L"Missing"));
}

TEST_F(SimRegistry, WritingCreatesTheKeyAndItsParentsWhileReadingAndDeletingDoNot) {
    const std::wstring key = L"Software\\A\\B";
    std::uint32_t value = 77;
    // value starts at 77 so that a failed read which still wrote to it would be caught.
    EXPECT_FALSE(plat::readRegistryDword(RegRoot::CurrentUser, key, L"TopMost", value));
    EXPECT_EQ(value, 77u) << "a failed read leaves the caller's value alone";
    EXPECT_FALSE(plat::deleteRegistryValue(RegRoot::CurrentUser, key, L"TopMost"));
    EXPECT_FALSE(plat::registryValueExists(RegRoot::CurrentUser, key, L"TopMost"));
    // Neither the failed read nor the failed delete created any part of the path.
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, L"Software\\A"));

    // 0x80000000 sets only the top bit. It is stored little-endian as 0, 0, 0, 0x80, and it reads
    // back unsigned with no change of sign.
    ASSERT_TRUE(plat::writeRegistryDword(RegRoot::CurrentUser, key, L"TopMost", 0x80000000u));
    // The parent key "Software\\A" was created along the way, and here it is looked up in lower
    // case.
    EXPECT_TRUE(sim::registryKeyExists(RegRoot::CurrentUser, L"software\\a"));
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::LocalMachine, key));
    const auto stored = sim::registryValue(RegRoot::CurrentUser, L"SOFTWARE\\A\\B", L"topmost");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, sim::kRegDword);
    EXPECT_EQ(stored->data, (std::vector<std::uint8_t>{0, 0, 0, 0x80}));
    ASSERT_TRUE(plat::readRegistryDword(RegRoot::CurrentUser, key, L"TOPMOST", value));
    EXPECT_EQ(value, 0x80000000u);

    EXPECT_TRUE(plat::deleteRegistryValue(RegRoot::CurrentUser, key, L"TOPMOST"));
    // A delete succeeds once; after that the value is gone and a second delete fails.
    EXPECT_FALSE(plat::deleteRegistryValue(RegRoot::CurrentUser, key, L"TopMost"));
    EXPECT_FALSE(plat::registryValueExists(RegRoot::CurrentUser, key, L"TopMost"));
    EXPECT_TRUE(sim::registryKeyExists(RegRoot::CurrentUser, key)) << "deleting a value keeps its key";
}

TEST_F(SimRegistry, DeniedWritesAndDeletesFailAndKeepTheValue) {
    sim::setRegistryDword(RegRoot::CurrentUser, kKey, L"X", 5);
    // Denying writes on the key makes both writing and deleting fail, while the stored 5 stays.
    sim::denyRegistryWrites(RegRoot::CurrentUser, kKey, true);
    EXPECT_FALSE(plat::writeRegistryDword(RegRoot::CurrentUser, kKey, L"X", 7));
    EXPECT_FALSE(plat::deleteRegistryValue(RegRoot::CurrentUser, kKey, L"X"));
    std::uint32_t value = 0;
    ASSERT_TRUE(plat::readRegistryDword(RegRoot::CurrentUser, kKey, L"X", value)) << "reading is still allowed";
    EXPECT_EQ(value, 5u);

    // Lifting the denial lets the same write through.
    sim::denyRegistryWrites(RegRoot::CurrentUser, kKey, false);
    EXPECT_TRUE(plat::writeRegistryDword(RegRoot::CurrentUser, kKey, L"X", 7));
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kKey, L"X"), 7u);
}

// Any value exists for registryValueExists; the typed reads take only their
// own type and size, and a string read never goes past the stored bytes.
TEST_F(SimRegistry, TypedReadsTakeOnlyTheirTypeAndSize) {
    // Each case gives a value type and its raw bytes, then what the two typed reads must return;
    // nullopt means that read must fail.
    const struct {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        // Only a REG_DWORD of exactly 4 bytes reads as a dword, assembled little-endian, so {1, 2,
        // 3, 4} gives 0x04030201.
        std::optional<std::uint32_t> dword;
        std::optional<std::wstring> text;  // read with a limit of 4 units
    } cases[] = {
        {"dword", sim::kRegDword, {1, 2, 3, 4}, 0x04030201u, std::nullopt},
        {"dword of 3 bytes", sim::kRegDword, {1, 2, 3}, std::nullopt, std::nullopt},
        {"dword of 8 bytes", sim::kRegDword, {1, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
        {"binary of 4 bytes", sim::kRegBinary, {1, 0, 0, 0}, std::nullopt, std::nullopt},
        {"qword", sim::kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
        {"no data", sim::kRegSz, {}, std::nullopt, L""},
        {"text and its zero", sim::kRegSz, wideBytes(std::wstring(L"abc\0", 4)), std::nullopt, L"abc"},
        {"one unit too long", sim::kRegSz, wideBytes(std::wstring(L"abcd\0", 5)), std::nullopt, std::nullopt},
        {"unterminated, at the limit", sim::kRegSz, wideBytes(L"abcd"), std::nullopt, L"abcd"},
        {"unterminated, a stray byte", sim::kRegSz, wideBytes(L"ab", 1), std::nullopt, L"ab"},
        {"ends at the first zero", sim::kRegSz, wideBytes(std::wstring(L"a\0cd", 4)), std::nullopt, L"a"},
        {"expandable text", sim::kRegExpandSz, wideBytes(std::wstring(L"%a%\0", 4)), std::nullopt, std::nullopt},
        {"text list", sim::kRegMultiSz, wideBytes(std::wstring(L"a\0\0", 3)), std::nullopt, std::nullopt},
    };
    // Every case overwrites the same value V, so nothing from one case carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::setRegistryValue(RegRoot::LocalMachine, kKey, L"V", c.type, c.data);
        EXPECT_TRUE(plat::registryValueExists(RegRoot::LocalMachine, kKey, L"V"));
        std::uint32_t dword = 0;
        EXPECT_EQ(plat::readRegistryDword(RegRoot::LocalMachine, kKey, L"V", dword), c.dword.has_value());
        if (c.dword) {
            EXPECT_EQ(dword, *c.dword);
        }
        // The text starts as "untouched", so a failed read that still wrote to it would show.
        std::wstring text = L"untouched";
        // With a limit of 4 units, "abcd\0" needs 5 units and fails. "abcd" with no terminator
        // fills the limit exactly and succeeds, and a stray trailing byte is dropped, leaving
        // "ab".
        EXPECT_EQ(plat::readRegistryString(RegRoot::LocalMachine, kKey, L"V", 4 * sizeof(wchar_t), text),
                  c.text.has_value());
        // For the cases that must fail, value_or expects the text to be left as it was.
        EXPECT_EQ(text, c.text.value_or(L"untouched"));
    }
}

}  // namespace
