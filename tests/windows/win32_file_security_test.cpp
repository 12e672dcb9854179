// Who may change a file, read from the real (Wine) system: security
// descriptors as the start-with-Windows check reads them, held against what
// the system itself says of them; final paths, volume kinds and how paths
// compare; and descriptors the system builds from their text, judged as the
// check judges them.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/admin_only_place.h"
#include "base/security_descriptor.h"
#include "platform/file_security.h"
#include "platform/process.h"
#include "platform/sim/sim.h"
#include "platform/user.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return {};
    std::wstring out(text);
    LocalFree(text);
    return out;
}

std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// The owner and every entry as our reader sees them equal what the system's
// own calls say of the same object.
void expectReadAsTheSystemReadsIt(const std::wstring& path) {
    SCOPED_TRACE(narrow(path));
    Bytes bytes;
    ASSERT_TRUE(plat::readFileSecurity(path, bytes));
    const std::optional<SecurityDescriptor> ours = parseSecurityDescriptor(bytes.data(), bytes.size());
    ASSERT_TRUE(ours);

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR held = nullptr;
    ASSERT_EQ(
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &held),
        static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ours->owner, sidText(owner));
    EXPECT_EQ(ours->nullDacl, dacl == nullptr);
    if (dacl != nullptr) {
        ASSERT_EQ(ours->dacl.size(), dacl->AceCount);
        for (WORD i = 0; i < dacl->AceCount; ++i) {
            void* entry = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, &entry));
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            EXPECT_EQ(ours->dacl[i].type, header->AceType);
            EXPECT_EQ(ours->dacl[i].flags, header->AceFlags);
            if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
                const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
                EXPECT_EQ(ours->dacl[i].mask, allowed->Mask);
                EXPECT_EQ(ours->dacl[i].sid, sidText(const_cast<DWORD*>(&allowed->SidStart)));
            }
        }
    }
    LocalFree(held);
}

TEST(FileSecurity, DescriptorsAreReadAsTheSystemReadsThem) {
    const std::wstring exe = plat::executablePath();
    ASSERT_FALSE(exe.empty());
    expectReadAsTheSystemReadsIt(exe);
    expectReadAsTheSystemReadsIt(folderOf(exe));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    expectReadAsTheSystemReadsIt(system);
    expectReadAsTheSystemReadsIt(std::wstring(system).substr(0, 3));  // its volume's root

    Bytes bytes{1, 2, 3};
    EXPECT_FALSE(plat::readFileSecurity(folderOf(exe) + L"\\OndravelNoSuchFile.exe", bytes));
    EXPECT_TRUE(bytes.empty());
}

// This test program was built by the user running it, so its file is the
// user's: no place for a task that starts a program elevated. (Wine reports
// every file this way, whoever made it.)
TEST(FileSecurity, AFileTheUserMadeIsNotAPlaceOnlyAdministratorsCanChange) {
    const std::wstring exe = plat::executablePath();
    Bytes bytes;
    ASSERT_TRUE(plat::readFileSecurity(exe, bytes));
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->owner, plat::currentUserSid());
    EXPECT_FALSE(onlyAdministratorsCanChange(bytes.data(), bytes.size(), PlaceRole::Program));
}

TEST(FileSecurity, FinalPathsVolumesAndNameComparison) {
    const std::wstring exe = plat::executablePath();
    // Named in other letter case, the file is found and named as it is.
    std::wstring otherCase = exe;
    for (wchar_t& c : otherCase) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - 32 : c);
    const std::wstring final = plat::finalPathOf(otherCase);
    EXPECT_TRUE(plat::samePath(final, exe)) << narrow(final);
    EXPECT_EQ(final.rfind(L"\\\\?\\", 0), std::wstring::npos) << "in its everyday form";
    EXPECT_EQ(plat::finalPathOf(folderOf(exe) + L"\\OndravelNoSuchFile.exe"), L"");

    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_TRUE(plat::isLocalFixedVolume(std::wstring(system).substr(0, 3)));
    EXPECT_FALSE(plat::isLocalFixedVolume(L"Q:\\")) << "a drive letter nothing is mapped to";

    EXPECT_TRUE(
        plat::samePath(L"C:\\Program Files\\Ondravel\\ondravel.exe", L"c:\\PROGRAM FILES\\ondravel\\ONDRAVEL.EXE"));
    EXPECT_TRUE(plat::samePath(L"C:\\\u00C4rger\\\u0416.exe", L"c:\\\u00E4RGER\\\u0436.EXE")) << "letters beyond ASCII";
    EXPECT_FALSE(plat::samePath(L"C:\\Ondravel\\ondravel.exe", L"C:\\Ondravel\\ondravel.exe.bak"));
    EXPECT_FALSE(plat::samePath(L"C:\\Ondravel\\a.exe", L"C:\\Ondravel\\b.exe"));
}

// The system builds each descriptor from its text: our reader and judgement
// of those bytes must give what the native tests give for the same text.
TEST(FileSecurity, DescriptorsTheSystemBuildsAreJudgedAsTheirTextSays) {
    const std::wstring adminOnly = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
    struct Case {
        std::wstring sddl;
        bool program, folder, ancestor;
    };
    const Case cases[] = {
        {sim::kSddlVolumeRoot, false, false, true},
        {sim::kSddlProgramFiles, true, true, true},
        {sim::kSddlInstalledFolder, true, true, true},
        {sim::kSddlInstalledProgram, true, true, true},
        {adminOnly, true, true, true},
        {L"O:" + plat::currentUserSid() + L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false, false, false},
        {adminOnly + L"(A;OICIID;0x1301bf;;;AU)", false, false, false},
        {adminOnly + L"(A;OICIIO;SDGXGWGR;;;AU)", true, true, true},
        {adminOnly + L"(A;;DC;;;BU)", false, false, true},
        {adminOnly + L"(A;;DT;;;BU)", true, false, false},
        {adminOnly + L"(A;;WD;;;WD)", false, false, false},
        {adminOnly + L"(A;;FA;;;CO)", true, true, true},
        {adminOnly + L"(D;;FA;;;WD)", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.sddl));
        PSECURITY_DESCRIPTOR built = nullptr;
        ULONG size = 0;
        ASSERT_TRUE(
            ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &built, &size));
        const auto* bytes = static_cast<const std::uint8_t*>(built);
        EXPECT_EQ(onlyAdministratorsCanChange(bytes, size, PlaceRole::Program), c.program);
        EXPECT_EQ(onlyAdministratorsCanChange(bytes, size, PlaceRole::ProgramFolder), c.folder);
        EXPECT_EQ(onlyAdministratorsCanChange(bytes, size, PlaceRole::Ancestor), c.ancestor);
        LocalFree(built);
    }
}

// A null DACL as the system lays it out: present, but no list (offset 0).
TEST(FileSecurity, ANullDaclTheSystemBuildsGrantsEveryoneEverything) {
    SECURITY_DESCRIPTOR absolute;
    ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE));
    PSID administrators = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&absolute, administrators, FALSE));
    DWORD size = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    Bytes bytes(size, 0);
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, bytes.data(), &size));
    LocalFree(administrators);
    const std::optional<SecurityDescriptor> parsed = parseSecurityDescriptor(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->owner, L"S-1-5-32-544");
    EXPECT_TRUE(parsed->nullDacl);
    EXPECT_FALSE(onlyAdministratorsCanChange(bytes.data(), bytes.size(), PlaceRole::Ancestor));
}

TEST(FileSecurity, SidsAreWrittenAsTheSystemWritesThem) {
    for (const wchar_t* text :
         {L"S-1-5-32-544", L"S-1-5-18", L"S-1-5-21-3623811015-3361044348-30300820-1001",
          L"S-1-5-80-956008885-3418522649-1831038044-1858115334-1727468045", L"S-1-1-0", L"S-1-15-2-1"}) {
        PSID sid = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(text, &sid));
        std::size_t used = 0;
        EXPECT_EQ(sidTextAt(static_cast<const std::uint8_t*>(sid), GetLengthSid(sid), used),
                  std::optional<std::wstring>(sidText(sid)));
        EXPECT_EQ(used, GetLengthSid(sid));
        LocalFree(sid);
    }
    // An authority of 2^32 and more.
    SID_IDENTIFIER_AUTHORITY wide = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
    PSID sid = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&wide, 1, 7, 0, 0, 0, 0, 0, 0, 0, &sid));
    const std::wstring expected = sidText(sid);
    std::size_t used = 0;
    const std::optional<std::wstring> ours = sidTextAt(static_cast<const std::uint8_t*>(sid), GetLengthSid(sid), used);
    FreeSid(sid);
    if (expected.empty()) GTEST_SKIP() << "this system cannot write such a SID (Wine)";
    EXPECT_EQ(ours, std::optional<std::wstring>(expected));
}

}  // namespace
