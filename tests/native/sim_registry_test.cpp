// The simulated registry must answer like RegQueryValueExW and refuse writes
// like Windows, or the settings code would pass here and fail on a real PC.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/registry.h"
#include "platform/sim/sim.h"
#include "platform/win_constants.h"

namespace {

using plat::RegKey;
using plat::RegRoot;

const std::wstring kKey = L"Software\\Ondravel";

class SimRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset();
        keysBefore = sim::openRegistryKeys();
    }
    void TearDown() override { EXPECT_EQ(sim::openRegistryKeys(), keysBefore); }
    int keysBefore = 0;
};

TEST_F(SimRegistry, QueryValueFollowsTheSizeProtocol) {
    sim::setRegistryString(RegRoot::CurrentUser, kKey, L"Path", L"abc");  // 4 units with the zero
    const std::uint32_t stored = 4 * sizeof(wchar_t);
    RegKey key;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, L"SOFTWARE\\ondravel", win::kKeyRead, key), 0);

    // Size only.
    std::uint32_t size = 0;
    std::uint32_t type = 99;
    EXPECT_EQ(key.queryValue(L"PATH", nullptr, &size, &type), win::kErrorSuccess);
    EXPECT_EQ(size, stored);
    EXPECT_EQ(type, win::kRegSz);

    // One unit short: the needed size and type come back, nothing is copied.
    wchar_t small[3] = {L'x', L'x', L'x'};
    size = sizeof small;
    type = 99;
    EXPECT_EQ(key.queryValue(L"Path", small, &size, &type), win::kErrorMoreData);
    EXPECT_EQ(size, stored);
    EXPECT_EQ(type, win::kRegSz);
    EXPECT_EQ(std::wstring(small, 3), L"xxx");

    // A larger buffer: the data, and the stored size rather than the buffer's.
    wchar_t big[16] = {};
    size = sizeof big;
    EXPECT_EQ(key.queryValue(L"Path", big, &size, nullptr), win::kErrorSuccess);
    EXPECT_EQ(size, stored);
    EXPECT_EQ(std::wstring(big), L"abc");

    size = sizeof big;
    EXPECT_EQ(key.queryValue(L"Missing", big, &size, nullptr), win::kErrorFileNotFound);
}

TEST_F(SimRegistry, MissingKeysAreNotFoundAndCreateMakesTheParents) {
    RegKey key;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, L"Software\\A\\B", win::kKeyRead, key), win::kErrorFileNotFound);
    EXPECT_FALSE(key);
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::CurrentUser, L"Software\\A"));

    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, L"Software\\A\\B", win::kKeyWrite, key), 0);
    EXPECT_TRUE(key);
    EXPECT_TRUE(sim::registryKeyExists(RegRoot::CurrentUser, L"software\\a"));
    EXPECT_FALSE(sim::registryKeyExists(RegRoot::LocalMachine, L"Software\\A\\B"));
    EXPECT_EQ(sim::openRegistryKeys(), keysBefore + 1);

    const std::uint32_t one = 1;
    EXPECT_EQ(key.setValue(L"TopMost", win::kRegDword, &one, sizeof one), 0);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, L"SOFTWARE\\A\\B", L"topmost"), 1u);
    EXPECT_EQ(key.deleteValue(L"TOPMOST"), 0);
    EXPECT_EQ(key.deleteValue(L"TopMost"), win::kErrorFileNotFound);

    RegKey moved(std::move(key));
    EXPECT_EQ(sim::openRegistryKeys(), keysBefore + 1);
}

TEST_F(SimRegistry, WritesNeedWriteAccess) {
    sim::setRegistryDword(RegRoot::CurrentUser, kKey, L"X", 5);
    const std::uint32_t seven = 7;

    RegKey readOnly;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, kKey, win::kKeyRead, readOnly), 0);
    EXPECT_EQ(readOnly.setValue(L"X", win::kRegDword, &seven, sizeof seven), win::kErrorAccessDenied);
    EXPECT_EQ(readOnly.deleteValue(L"X"), win::kErrorAccessDenied);
    EXPECT_EQ(sim::registryDword(RegRoot::CurrentUser, kKey, L"X"), 5u);

    // KEY_WRITE holds no right to read values.
    RegKey writeOnly;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, kKey, win::kKeyWrite, writeOnly), 0);
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    EXPECT_EQ(writeOnly.queryValue(L"X", &value, &size, nullptr), win::kErrorAccessDenied);

    sim::denyRegistryWrites(RegRoot::CurrentUser, kKey, true);
    RegKey denied;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, kKey, win::kKeyWrite, denied), win::kErrorAccessDenied);
    EXPECT_EQ(RegKey::create(RegRoot::CurrentUser, kKey, win::kKeyWrite, denied), win::kErrorAccessDenied);
    EXPECT_FALSE(denied);
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, kKey, win::kKeyRead, denied), 0);
}

}  // namespace
