// The decision whether only administrators can change a place, over the bytes
// of security descriptors: the steps from the program up to the root, the
// rights that matter for each, and descriptors that are cut or bent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/admin_only_place.h"
#include "base/security_descriptor.h"
#include "descriptor_invariants.h"
#include "platform/sim/sim.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The verdict on a descriptor held in a heap block of exactly its size, so
// that AddressSanitizer stops a read one byte past it.
bool passes(const Bytes& bytes, PlaceRole role) {
    const auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return onlyAdministratorsCanChange(exact.get(), bytes.size(), role);
}

TEST(PlaceSteps, RunFromTheProgramUpToTheRootWithTheirRoles) {
    using R = PlaceRole;
    EXPECT_EQ(placeSteps(L"C:\\Program Files\\Ondravel\\ondravel.exe"),
              (std::vector<PlaceStep>{{L"C:\\Program Files\\Ondravel\\ondravel.exe", R::Program},
                                      {L"C:\\Program Files\\Ondravel", R::ProgramFolder},
                                      {L"C:\\Program Files", R::Ancestor},
                                      {L"C:\\", R::Ancestor}}));
    EXPECT_EQ(placeSteps(L"d:\\a.exe"),
              (std::vector<PlaceStep>{{L"d:\\a.exe", R::Program}, {L"d:\\", R::ProgramFolder}}));
    EXPECT_EQ(volumeRootOf(L"d:\\a.exe"), L"d:\\");

    // Only plain local paths: anything else cannot be walked name by name.
    for (const wchar_t* path :
         {L"", L"C:", L"C:\\", L"C:a.exe", L"\\\\server\\share\\a.exe", L"\\\\?\\C:\\a.exe", L"C:\\a\\..\\b.exe",
          L"C:\\a\\.\\b.exe", L"C:\\a\\\\b.exe", L"C:\\a\\", L"C:/a/b.exe", L"C:\\a/b.exe", L"1:\\a.exe"}) {
        SCOPED_TRACE(std::string(path, path + std::wcslen(path)));
        EXPECT_TRUE(placeSteps(path).empty());
        EXPECT_EQ(volumeRootOf(path), L"");
    }
}

// Each row: a descriptor, and whether it passes as the program, as the
// program's folder and as a folder further up.
TEST(AdminOnlyPlace, EachRoleWeighsTheRightsThatReachThePath) {
    const std::wstring user = sim::kFirstUserSid;
    const std::wstring adminOnly = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
    struct Case {
        const char* what;
        std::wstring sddl;
        bool program, folder, ancestor;
    };
    const Case cases[] = {
        {"the system volume's root", sim::kSddlVolumeRoot, false, false, true},
        {"Program Files", sim::kSddlProgramFiles, true, true, true},
        {"a folder an installer made there", sim::kSddlInstalledFolder, true, true, true},
        {"a program an installer put there", sim::kSddlInstalledProgram, true, true, true},
        {"admin-only", adminOnly, true, true, true},
        {"owned by TrustedInstaller",
         L"O:S-1-5-80-956008885-3418522649-1831038044-1858115334-1727468045D:PAI(A;;FA;;;SY)", true, true, true},
        {"owned by SYSTEM, no entry at all (only the owner may act)", L"O:SYD:P", true, true, true},
        {"owned by a user", L"O:" + user + L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false, false, false},
        {"owned by Users", L"O:BUD:PAI(A;OICI;FA;;;BA)", false, false, false},
        {"no owner", L"D:PAI(A;OICI;FA;;;BA)", false, false, false},
        {"a null DACL", L"O:BAD:NO_ACCESS_CONTROL", false, false, false},
        {"no DACL part", L"O:BA", false, false, false},
        {"full control for the user", adminOnly + L"(A;;FA;;;" + user + L")", false, false, false},
        {"inherited modify for Users", adminOnly + L"(A;ID;0x1301bf;;;BU)", false, false, false},
        {"inherited modify for Authenticated Users", adminOnly + L"(A;OICIID;0x1301bf;;;AU)", false, false, false},
        {"inherited modify for Everyone", adminOnly + L"(A;OICIID;0x1301bf;;;WD)", false, false, false},
        {"modify for Authenticated Users, inherit-only", adminOnly + L"(A;OICIIO;SDGXGWGR;;;AU)", true, true, true},
        {"generic write for Users on the object itself", adminOnly + L"(A;;GW;;;BU)", false, false, false},
        {"generic all for Users", adminOnly + L"(A;;GA;;;BU)", false, false, false},
        {"full control for CREATOR OWNER on the object itself (nobody holds it)", adminOnly + L"(A;;FA;;;CO)", true,
         true, true},
        {"full control for OWNER RIGHTS, owner Administrators", adminOnly + L"(A;;FA;;;OW)", true, true, true},
        {"add files / write data for Users", adminOnly + L"(A;;DC;;;BU)", false, false, true},
        {"add subfolders / append data for Users", adminOnly + L"(A;;LC;;;BU)", false, false, true},
        {"delete any entry for Users", adminOnly + L"(A;;DT;;;BU)", true, false, false},
        {"delete the object itself for Users", adminOnly + L"(A;;SD;;;BU)", false, false, false},
        {"change permissions for Users", adminOnly + L"(A;;WD;;;BU)", false, false, false},
        {"take ownership for Users", adminOnly + L"(A;;WO;;;BU)", false, false, false},
        {"write attributes for Users", adminOnly + L"(A;;CR;;;BU)", false, false, true},
        {"write extended attributes for Users", adminOnly + L"(A;;RP;;;BU)", false, false, true},
        {"read and execute for Everyone", adminOnly + L"(A;;0x1200a9;;;WD)", true, true, true},
        {"write for an app container capability", adminOnly + L"(A;;0x1301bf;;;AC)", false, false, false},
        {"write for a local service account", adminOnly + L"(A;;0x1301bf;;;LS)", false, false, false},
        // Deny entries are not weighed: they may cover the grant, or not.
        {"a deny entry before a grant to Users", adminOnly + L"(D;;FA;;;BU)(A;;FA;;;BU)", false, false, false},
        {"a deny entry for Everyone", adminOnly + L"(D;;FA;;;WD)", true, true, true},
        {"a conditional grant to Users", adminOnly + L"(XA;;FA;;;BU)", false, false, false},
        {"an object entry granting Users", adminOnly + L"(OA;;FA;;;BU)", false, false, false},
        {"an object entry granting Administrators", adminOnly + L"(OA;;FA;;;BA)", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = sim::sddlDescriptor(c.sddl);
        EXPECT_EQ(passes(bytes, PlaceRole::Program), c.program);
        EXPECT_EQ(passes(bytes, PlaceRole::ProgramFolder), c.folder);
        EXPECT_EQ(passes(bytes, PlaceRole::Ancestor), c.ancestor);
        EXPECT_EQ(invariants::securityDescriptor(bytes.data(), bytes.size()), "");
    }
}

TEST(AdminOnlyPlace, AnEntryOfAnUnknownTypeCountsAgainst) {
    // An admin-only descriptor whose last entry is made a mandatory label
    // (0x11), a type no file's DACL should hold.
    Bytes bytes = sim::sddlDescriptor(L"O:BAD:PAI(A;;FA;;;BA)(A;;FA;;;SY)");
    ASSERT_TRUE(passes(bytes, PlaceRole::Ancestor));
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    // The DACL comes first after the 20-byte header; the second entry follows
    // the first one's 24 bytes and the list's 8.
    ASSERT_EQ(bytes[20 + 8 + 24], 0x00);
    bytes[20 + 8 + 24] = 0x11;
    EXPECT_FALSE(passes(bytes, PlaceRole::Ancestor));
}

TEST(SecurityDescriptorBytes, AreReadAsWindowsLaysThemOut) {
    // "O:BAD:PAI(A;OICI;FA;;;SY)(A;ID;0x1301bf;;;AU)": the header, the DACL,
    // then the owner.
    const Bytes bytes = {
        0x01, 0x00, 0x04, 0x94,  // revision, padding, control: self-relative, protected, auto-inherited, DACL
        0x44, 0x00, 0x00, 0x00,  // owner at 68
        0x00, 0x00, 0x00, 0x00,  // no group
        0x00, 0x00, 0x00, 0x00,  // no SACL
        0x14, 0x00, 0x00, 0x00,  // DACL at 20
        0x02, 0x00, 0x30, 0x00, 0x02, 0x00, 0x00, 0x00,  // ACL revision 2, 48 bytes, 2 entries
        0x00, 0x03, 0x14, 0x00, 0xFF, 0x01, 0x1F, 0x00,  // allow, OI|CI, 20 bytes, FILE_ALL_ACCESS
        0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x12, 0x00, 0x00, 0x00,  // S-1-5-18
        0x00, 0x10, 0x14, 0x00, 0xBF, 0x01, 0x13, 0x00,                          // allow, inherited, 20 bytes, modify
        0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0B, 0x00, 0x00, 0x00,  // S-1-5-11
        0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00,  // S-1-5-32-544
    };
    EXPECT_EQ(sim::sddlDescriptor(L"O:BAD:PAI(A;OICI;FA;;;SY)(A;ID;0x1301bf;;;AU)"), bytes)
        << "the simulated machine lays the descriptor out otherwise";
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->owner, L"S-1-5-32-544");
    EXPECT_FALSE(parsed->nullDacl);
    ASSERT_EQ(parsed->dacl.size(), 2u);
    EXPECT_EQ(parsed->dacl[0].type, kAccessAllowedAce);
    EXPECT_EQ(parsed->dacl[0].flags, 0x03);
    EXPECT_EQ(parsed->dacl[0].mask, 0x001F01FFu);
    EXPECT_EQ(parsed->dacl[0].sid, L"S-1-5-18");
    EXPECT_EQ(parsed->dacl[1].flags, 0x10);
    EXPECT_EQ(parsed->dacl[1].mask, 0x001301BFu);
    EXPECT_EQ(parsed->dacl[1].sid, L"S-1-5-11");

    // Every cut short of the owner's end loses part of what is read.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(parseSecurityDescriptor(shorter.data(), shorter.size()));
        EXPECT_FALSE(passes(shorter, PlaceRole::Ancestor));
    }

    struct Bent {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Bent bents[] = {
        {"not self-relative", 3, 0x14},
        {"descriptor revision 2", 0, 0x02},
        {"one entry more than the list holds", 24, 0x03},
        {"a list longer than the bytes", 22, 0xFF},
        {"a list shorter than its entries", 22, 0x20},
        {"an entry longer than its list", 30, 0x40},
        {"an entry shorter than its SID", 30, 0x0C},
        {"a SID claiming 16 sub-authorities", 37, 16},
        {"a SID of revision 2", 36, 2},
        {"an owner offset inside the header", 4, 0x08},
        {"an owner offset past the end", 4, 0xF0},
        {"a DACL offset past the end", 16, 0xF0},
    };
    for (const Bent& b : bents) {
        SCOPED_TRACE(b.what);
        Bytes bent = bytes;
        bent[b.at] = b.value;
        EXPECT_FALSE(parseSecurityDescriptor(bent.data(), bent.size()));
        EXPECT_FALSE(passes(bent, PlaceRole::Ancestor));
    }
}

TEST(SecurityDescriptorBytes, SidsAreWrittenAsWindowsWritesThem) {
    struct Case {
        Bytes bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {{0x01, 0x00, 0, 0, 0, 0, 0, 0x01}, L"S-1-1"},
        {{0x01, 0x01, 0, 0, 0, 0, 0, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, L"S-1-5-4294967295"},
        {{0x01, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0}, L"S-1-4294967295-1"},
        // An authority of 2^32 and more is written in hexadecimal.
        {{0x01, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, L"S-1-0x123456789abc"},
    };
    for (const Case& c : cases) {
        std::size_t used = 0;
        EXPECT_EQ(sidTextAt(c.bytes.data(), c.bytes.size(), used), std::optional<std::wstring>(c.text));
        EXPECT_EQ(used, c.bytes.size());
        EXPECT_FALSE(sidTextAt(c.bytes.data(), c.bytes.size() - 1, used));
    }
}

// Random and mutated descriptors, each in a block of exactly its size.
TEST(SecurityDescriptorBytes, AnyBytesAreReadSafelyAndPassOnlyWhenSound) {
    const Bytes seeds[] = {
        sim::sddlDescriptor(sim::kSddlInstalledFolder),
        sim::sddlDescriptor(sim::kSddlVolumeRoot),
        sim::sddlDescriptor(L"O:BAD:PAI(OA;;FA;;;BA)(XA;;FA;;;SY)(D;;FA;;;WD)"),
    };
    std::mt19937 rng(0x5D);
    int passed = 0;
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes = seeds[rng() % std::size(seeds)];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes && !bytes.empty(); ++i) {
            switch (rng() % 3) {
            case 0: bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng()); break;
            case 1: bytes.resize(rng() % bytes.size()); break;
            default: bytes[rng() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
            }
        }
        const auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
        const std::string broken = invariants::securityDescriptor(exact.get(), bytes.size());
        ASSERT_EQ(broken, "") << "round " << round;
        passed += passes(bytes, PlaceRole::Ancestor) ? 1 : 0;
    }
    // The mutations are not all fatal: some still pass and are checked.
    EXPECT_GT(passed, 0);
}

}  // namespace
