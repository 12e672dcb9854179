// The kernel-side Win32 layer against the real (Wine) system: registry,
// device files, the single-instance mutex, the executable path, libraries.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/user.h"
#include "platform/win32/system_library.h"
#include "platform/win32/user_sid.h"
#include "platform/win_constants.h"
#include "sensors/drive_discovery.h"

namespace {

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

bool endsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class RegistryRoundTrip : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Software\\OndravelWinTest";
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryRoundTrip, ValuesComeBackWithTypeSizeAndErrors) {
    plat::RegKey missing;
    EXPECT_EQ(plat::RegKey::open(plat::RegRoot::CurrentUser, kKey, win::kKeyRead, missing), win::kErrorFileNotFound);
    EXPECT_FALSE(missing);

    {
        plat::RegKey writer;
        ASSERT_EQ(plat::RegKey::create(plat::RegRoot::CurrentUser, kKey, win::kKeyWrite, writer), win::kErrorSuccess);
        ASSERT_TRUE(writer);
        const std::uint32_t dword = 0x80000000u;  // the position sentinel must survive unchanged
        EXPECT_EQ(writer.setValue(L"X", win::kRegDword, &dword, sizeof dword), win::kErrorSuccess);
        const wchar_t text[] = L"\"C:\\Program Files\\Ondravel\\ondravel.exe\"";
        EXPECT_EQ(writer.setValue(L"Path", win::kRegSz, text, sizeof text), win::kErrorSuccess);
    }

    plat::RegKey reader;
    ASSERT_EQ(plat::RegKey::open(plat::RegRoot::CurrentUser, kKey, win::kKeyRead, reader), win::kErrorSuccess);

    std::uint32_t dword = 0;
    std::uint32_t size = sizeof dword;
    std::uint32_t type = 0;
    EXPECT_EQ(reader.queryValue(L"X", &dword, &size, &type), win::kErrorSuccess);
    EXPECT_EQ(dword, 0x80000000u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, win::kRegDword);

    // A string into a 4-byte buffer: more data, the full size reported, the
    // type still told, and nothing written past the buffer.
    struct {
        std::uint32_t slot = 0;
        std::uint32_t guard = 0xA5A5A5A5u;
    } shortBuffer;
    size = sizeof shortBuffer.slot;
    type = 0;
    EXPECT_EQ(reader.queryValue(L"Path", &shortBuffer.slot, &size, &type), win::kErrorMoreData);
    EXPECT_EQ(size, sizeof(L"\"C:\\Program Files\\Ondravel\\ondravel.exe\""));
    EXPECT_EQ(type, win::kRegSz);
    EXPECT_EQ(shortBuffer.guard, 0xA5A5A5A5u);

    // The size alone, without a buffer and without asking for the type.
    std::uint32_t needed = 0;
    EXPECT_EQ(reader.queryValue(L"Path", nullptr, &needed, nullptr), win::kErrorSuccess);
    EXPECT_EQ(needed, size);

    plat::RegKey writer;
    ASSERT_EQ(plat::RegKey::open(plat::RegRoot::CurrentUser, kKey, win::kKeyWrite, writer), win::kErrorSuccess);
    EXPECT_EQ(writer.deleteValue(L"Path"), win::kErrorSuccess);
    EXPECT_EQ(writer.deleteValue(L"Path"), win::kErrorFileNotFound);
    size = sizeof dword;
    EXPECT_EQ(reader.queryValue(L"Path", &dword, &size, nullptr), win::kErrorFileNotFound);
    // A missing value tells nothing: the caller's size and type stay as they
    // were, as on the simulated machine.
    size = sizeof dword;
    type = 0x5EEDu;
    EXPECT_EQ(reader.queryValue(L"Path", &dword, &size, &type), win::kErrorFileNotFound);
    EXPECT_EQ(size, sizeof dword);
    EXPECT_EQ(type, 0x5EEDu);

    // A key moved out of is empty and answers an error instead of crashing.
    plat::RegKey moved = std::move(reader);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(reader);  // NOLINT(bugprone-use-after-move): checking the moved-from state
    size = sizeof dword;
    EXPECT_NE(reader.queryValue(L"X", &dword, &size, nullptr), win::kErrorSuccess);
}

TEST(DeviceFile, MissingDeviceFailsToOpenAndAnswersNoIoctl) {
    plat::DeviceFile file = plat::DeviceFile::open(L"\\\\.\\PhysicalDrive_OndravelNoSuchDevice", win::kGenericRead);
    EXPECT_FALSE(file);
    std::uint8_t out[16] = {};
    std::uint32_t returned = 77;
    EXPECT_FALSE(file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 0u);
}

// A product id with bytes above 0x7F reads as the system's code page makes it.
TEST(DeviceFile, ProductIdIsDecodedInTheSystemCodePage) {
    const std::string id = "ST\xE9\x82\xA0\xC4 X";
    std::vector<std::uint8_t> descriptor(1024, 0);
    descriptor[16] = 40;  // ProductIdOffset
    std::copy(id.begin(), id.end(), descriptor.begin() + 40);
    std::copy_n("   ", 3, descriptor.begin() + 40 + static_cast<std::ptrdiff_t>(id.size()));

    wchar_t expected[64] = {};
    const int made = MultiByteToWideChar(CP_ACP, 0, id.data(), static_cast<int>(id.size()), expected, 64);
    ASSERT_GT(made, 0);
    EXPECT_EQ(parseDeviceDescriptor(descriptor.data(), descriptor.size()).model, std::wstring(expected, made));

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(id.data());
    EXPECT_EQ(plat::wideFromSystemCodePage(bytes, id.size(), 64), std::wstring(expected, made));
    EXPECT_EQ(plat::wideFromSystemCodePage(bytes, id.size(), 2), L"") << "text that does not fit fails whole";
}

TEST(NamedMutex, SecondCreateSeesTheFirstUntilBothAreGone) {
    const std::wstring name = L"OndravelWinTest_" + std::to_wstring(GetCurrentProcessId());
    bool existed = true;
    {
        plat::NamedMutex first = plat::NamedMutex::create(name, existed);
        ASSERT_TRUE(first);
        EXPECT_FALSE(existed);
        plat::NamedMutex second = plat::NamedMutex::create(name, existed);
        EXPECT_TRUE(second);
        EXPECT_TRUE(existed);
        first.release();
    }
    plat::NamedMutex again = plat::NamedMutex::create(name, existed);
    EXPECT_TRUE(again);
    EXPECT_FALSE(existed);
}

TEST(ExecutablePath, IsTheWholeAbsolutePathOfThisExe) {
    const std::wstring path = plat::executablePath();
    ASSERT_GE(path.size(), 7u);
    EXPECT_TRUE(endsWith(lower(path), L"\\ondravel_win_tests.exe")) << path;
    const bool driveAbsolute = std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool uncAbsolute = path.compare(0, 2, L"\\\\") == 0;
    EXPECT_TRUE(driveAbsolute || uncAbsolute) << path;
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

TEST(Libraries, SystemDirectoryLoadingAndExports) {
    std::wstring system;
    ASSERT_TRUE(plat::systemDirectory(system));
    EXPECT_TRUE(endsWith(lower(system), L"\\system32")) << system;
    EXPECT_NE(system.back(), L'\0');

    const plat::ModuleHandle kernel = plat::loadLibraryByFullPath(system + L"\\kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(plat::procAddress(kernel, "GetTickCount64"),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
    EXPECT_EQ(plat::procAddress(kernel, "OndravelNoSuchExport"), nullptr);
    EXPECT_EQ(plat::loadLibrary(L"ondravel_no_such_library.dll"), nullptr);
    EXPECT_EQ(plat::loadLibraryByFullPath(system + L"\\ondravel_no_such_library.dll"), nullptr);

    std::wstring programFiles;
    ASSERT_TRUE(plat::programFiles64Directory(programFiles));
    EXPECT_NE(GetFileAttributesW(programFiles.c_str()), INVALID_FILE_ATTRIBUTES) << programFiles;
}

// The program runs elevated: a library it does not import is taken from the
// system directory only, never from the folder the program was started from.
TEST(Libraries, SystemLibraryEntriesComeFromTheSystemDirectoryOnly) {
    EXPECT_NE(plat::win32::systemLibraryEntry(L"dxgi.dll", "CreateDXGIFactory"), nullptr);
    EXPECT_EQ(plat::win32::systemLibraryEntry(L"dxgi.dll", "OndravelNoSuchExport"), nullptr);
    EXPECT_EQ(plat::win32::systemLibraryEntry(L"ondravel_no_such_library.dll", "CreateDXGIFactory"), nullptr);

    // The stand-in GPU library is built beside this test: the plain search
    // order finds it there, the system-directory load must not.
    const std::wstring exe = plat::executablePath();
    const std::wstring beside = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"nvml.dll";
    ASSERT_NE(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES) << "build the stand-in GPU library";
    const HMODULE plain = LoadLibraryW(L"nvml.dll");
    ASSERT_NE(plain, nullptr) << "the plain search order does not look beside the program";
    EXPECT_NE(GetProcAddress(plain, "nvmlInit_v2"), nullptr);
    FreeLibrary(plain);
    EXPECT_EQ(plat::win32::systemLibraryEntry(L"nvml.dll", "nvmlInit_v2"), nullptr);
}

// The token's user as a SID, and the forms in which the Task Scheduler
// stores users (a SID or an account name) brought back to that SID.
TEST(CurrentUser, TheTokensSidAndItsAccountNameNameTheSameUser) {
    const std::wstring sid = plat::currentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-5-", 0), 0u) << std::string(sid.begin(), sid.end());
    EXPECT_EQ(sid.find_first_not_of(L"S-0123456789"), std::wstring::npos);
    EXPECT_EQ(plat::currentUserSid(), sid);

    EXPECT_EQ(plat::win32::userSid(sid), sid);
    const std::wstring account = plat::win32::accountOfSid(sid);
    ASSERT_FALSE(account.empty());
    EXPECT_EQ(plat::win32::userSid(account), sid) << "DOMAIN\\name";
    const std::wstring bareName = account.substr(account.find(L'\\') + 1);
    EXPECT_EQ(plat::win32::userSid(bareName), sid) << "name without its domain";

    EXPECT_EQ(plat::win32::userSid(L""), L"");
    EXPECT_EQ(plat::win32::userSid(L"OndravelNoSuchUser"), L"");
    EXPECT_EQ(plat::win32::accountOfSid(L"not a SID"), L"");
}

TEST(SystemInformation, CoreRecordsAreWholeRecordsOfCores) {
    std::vector<std::uint8_t> records;
    ASSERT_TRUE(plat::processorCoreRecords(records));
    ASSERT_FALSE(records.empty());
    // Walk the variable-size records the way a reader must: every record lies
    // inside the bytes and the sizes add up exactly.
    std::size_t offset = 0;
    int cores = 0;
    while (offset < records.size()) {
        ASSERT_LE(offset + 8, records.size());
        const auto* record = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(records.data() + offset);
        EXPECT_EQ(record->Relationship, RelationProcessorCore);
        ASSERT_GE(record->Size, 8u);
        offset += record->Size;
        ++cores;
    }
    EXPECT_EQ(offset, records.size());
    EXPECT_GE(cores, 1);
    EXPECT_GE(plat::logicalProcessorCount(), static_cast<std::uint32_t>(cores));

    std::uint64_t memory = 0;
    EXPECT_TRUE(plat::totalPhysicalMemory(memory));
    EXPECT_GT(memory, 0u);
    std::wstring name;
    ASSERT_TRUE(plat::computerName(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
}

}  // namespace
