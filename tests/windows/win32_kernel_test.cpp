// The kernel-side Win32 layer against the real (Wine) system: registry,
// device files, the single-instance mutex, the executable path, libraries.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <optional>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/pnp.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/user.h"
#include "platform/win32/system_library.h"
#include "platform/win32/user_sid.h"
#include "sensors/drive_discovery.h"

namespace {

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

bool endsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class RegistryOnWindows : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Software\\OndravelWinTest";
    static constexpr const wchar_t* kSubKey = L"Software\\OndravelWinTest\\Settings";
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    static bool keyExists(const wchar_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Stores any type and bytes, as another program may have left them.
    static void plant(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(RegistryOnWindows, WritingCreatesTheKeyWhileReadingAndDeletingDoNot) {
    const plat::RegRoot user = plat::RegRoot::CurrentUser;
    std::uint32_t value = 77;
    EXPECT_FALSE(plat::readRegistryDword(user, kSubKey, L"X", value));
    EXPECT_EQ(value, 77u) << "a failed read leaves the caller's value alone";
    EXPECT_FALSE(plat::registryValueExists(user, kSubKey, L"X"));
    EXPECT_FALSE(plat::deleteRegistryValue(user, kSubKey, L"X"));
    EXPECT_FALSE(keyExists(kKey));

    // The position sentinel must survive unchanged.
    ASSERT_TRUE(plat::writeRegistryDword(user, kSubKey, L"X", 0x80000000u));
    EXPECT_TRUE(keyExists(kSubKey));
    DWORD stored = 0;
    DWORD size = sizeof stored;
    DWORD type = REG_NONE;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kSubKey, L"X", RRF_RT_ANY, &type, &stored, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(stored, 0x80000000u);
    ASSERT_TRUE(plat::readRegistryDword(user, L"software\\ondravelwintest\\SETTINGS", L"x", value));
    EXPECT_EQ(value, 0x80000000u);
    EXPECT_TRUE(plat::registryValueExists(user, kSubKey, L"X"));

    EXPECT_TRUE(plat::deleteRegistryValue(user, kSubKey, L"X"));
    EXPECT_FALSE(plat::deleteRegistryValue(user, kSubKey, L"X"));
    EXPECT_FALSE(plat::registryValueExists(user, kSubKey, L"X"));
    EXPECT_TRUE(keyExists(kSubKey));
}

// The typed reads take only their own type and size, and a string read stops
// at the bytes the registry returned: the checks the settings and the
// hardware report rely on, against the real query.
TEST_F(RegistryOnWindows, TypedReadsTakeOnlyTheirTypeAndSize) {
    const std::uint8_t eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const std::wstring longText(511, L'z');
    const struct {
        const char* what;
        DWORD type;
        const void* data;
        DWORD bytes;
        std::optional<std::uint32_t> dword;
        std::optional<std::wstring> text;  // read with a limit of 8 units (16 bytes)
    } cases[] = {
        {"dword", REG_DWORD, "\x01\x02\x03\x04", 4, 0x04030201u, std::nullopt},
        {"dword of 3 bytes", REG_DWORD, "\x01\x02\x03", 3, std::nullopt, std::nullopt},
        {"dword of 8 bytes", REG_DWORD, eight, 8, std::nullopt, std::nullopt},
        {"binary of 4 bytes", REG_BINARY, eight, 4, std::nullopt, std::nullopt},
        {"qword", REG_QWORD, eight, 8, std::nullopt, std::nullopt},
        {"a number as text", REG_SZ, L"1", sizeof L"1", std::nullopt, L"1"},
        {"no data", REG_SZ, L"", 0, std::nullopt, L""},
        {"7 characters and the zero: 16 bytes", REG_SZ, L"abcdefg", 16, std::nullopt, L"abcdefg"},
        {"8 characters and the zero: 18 bytes", REG_SZ, L"abcdefgh", 18, std::nullopt, std::nullopt},
        {"a 1024-byte text", REG_SZ, longText.c_str(), 1024, std::nullopt, std::nullopt},
        {"unterminated", REG_SZ, L"abcdef", 6, std::nullopt, L"abc"},
        {"unterminated, a stray odd byte", REG_SZ, L"abcdef", 7, std::nullopt, L"abc"},
        {"ends at the first zero", REG_SZ, L"ab\0cd", 10, std::nullopt, L"ab"},
        {"expandable text", REG_EXPAND_SZ, L"%SystemRoot%", sizeof L"%SystemRoot%", std::nullopt, std::nullopt},
        {"text list", REG_MULTI_SZ, L"a\0b\0", sizeof L"a\0b\0", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plant(L"V", c.type, c.data, c.bytes);
        EXPECT_TRUE(plat::registryValueExists(plat::RegRoot::CurrentUser, kKey, L"V")) << "whatever its type and size";
        std::uint32_t dword = 0;
        EXPECT_EQ(plat::readRegistryDword(plat::RegRoot::CurrentUser, kKey, L"V", dword), c.dword.has_value());
        if (c.dword) {
            EXPECT_EQ(dword, *c.dword);
        }
        std::wstring text = L"untouched";
        EXPECT_EQ(plat::readRegistryString(plat::RegRoot::CurrentUser, kKey, L"V", 16, text), c.text.has_value());
        EXPECT_EQ(text, c.text.value_or(L"untouched"));
    }
}

// The handle values the system gives the next keys opened. Freed values are
// handed out again first, so once a call has closed what it opened the same
// values come back; a key left open would hold one of them. (Wine does not
// count a process's handles.)
std::vector<HKEY> nextKeyHandles() {
    std::vector<HKEY> keys(8);
    for (HKEY& key : keys) EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Closed last to first, so that a last-freed-first-used system gives
    // them back in the same order.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) RegCloseKey(*key);
    return keys;
}

TEST_F(RegistryOnWindows, EveryCallClosesTheKeyItOpened) {
    const plat::RegRoot user = plat::RegRoot::CurrentUser;
    plant(L"S", REG_SZ, L"text", sizeof L"text");
    std::uint32_t value = 0;
    std::wstring text;
    const std::function<void()> calls[] = {
        [&] { plat::writeRegistryDword(user, kKey, L"X", 1); },
        [&] { plat::readRegistryDword(user, kKey, L"X", value); },
        [&] { plat::readRegistryString(user, kKey, L"S", 1024, text); },
        [&] { plat::readRegistryString(user, kKey, L"X", 1024, text); },
        [&] { plat::registryValueExists(user, kKey, L"S"); },
        [&] { plat::deleteRegistryValue(user, kKey, L"X"); },
        [&] { plat::deleteRegistryValue(user, kKey, L"X"); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        const std::vector<HKEY> before = nextKeyHandles();
        calls[i]();
        EXPECT_EQ(nextKeyHandles(), before);
    }
}

TEST(DeviceFile, MissingDeviceFailsToOpenAndAnswersNoIoctl) {
    plat::DeviceFile file = plat::DeviceFile::open(L"\\\\.\\PhysicalDrive_OndravelNoSuchDevice", win::kGenericRead);
    EXPECT_FALSE(file);
    // What CreateFileW answered is the value the owner takes for no handle.
    EXPECT_EQ(static_cast<std::uintptr_t>(plat::DeviceHandle::Invalid),
              reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    std::uint8_t out[16] = {};
    std::uint32_t returned = 77;
    EXPECT_FALSE(file.ioctl(win::kIoctlDiskGetLengthInfo, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 0u);
}

TEST(DeviceFile, PowerStateIsAskedOnlyOfAnOpenHandle) {
    const plat::DeviceFile none = plat::DeviceFile::open(L"\\\\.\\PhysicalDrive_OndravelNoSuchDevice", win::kNoAccess);
    bool on = true;
    EXPECT_FALSE(none.powerState(on));
    EXPECT_TRUE(on) << "a failed call leaves the answer alone";
}

// The PCI devices as the PnP manager lists them, each with a place a PCI
// device can have, and no power data for a device that is not there.
TEST(PlugAndPlay, PciDevicesHaveTheirPlacesAndUnknownDevicesNoPowerData) {
    std::vector<plat::PciDeviceNode> devices;
    if (plat::presentPciDevices(devices)) {
        for (const plat::PciDeviceNode& device : devices) {
            SCOPED_TRACE(std::string(device.instanceId.begin(), device.instanceId.end()));
            EXPECT_EQ(lower(device.instanceId).rfind(L"pci\\", 0), 0u);
            EXPECT_LE(device.bus, 255u);
            EXPECT_LE(device.address >> 16, 31u);
            EXPECT_LE(device.address & 0xFFFF, 7u);
        }
        std::printf("[pnp] %zu present PCI devices\n", devices.size());
    }
    std::vector<std::uint8_t> data = {1};
    EXPECT_FALSE(plat::devicePowerData(L"PCI\\VEN_FFFF&DEV_FFFF\\OndravelNoSuchDevice", data));
    EXPECT_TRUE(data.empty());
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
    using plat::win32::SystemLibrary;
    const SystemLibrary dxgi(L"dxgi.dll");
    EXPECT_NE(dxgi.entry("CreateDXGIFactory"), nullptr);
    EXPECT_EQ(dxgi.entry("OndravelNoSuchExport"), nullptr);
    EXPECT_FALSE(SystemLibrary(L"ondravel_no_such_library.dll"));
    EXPECT_EQ(SystemLibrary(L"ondravel_no_such_library.dll").entry("CreateDXGIFactory"), nullptr);

    // The stand-in GPU library is built beside this test: the plain search
    // order finds it there, the system-directory load must not.
    const std::wstring exe = plat::executablePath();
    const std::wstring beside = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"nvml.dll";
    ASSERT_NE(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES) << "build the stand-in GPU library";
    const HMODULE plain = LoadLibraryW(L"nvml.dll");
    ASSERT_NE(plain, nullptr) << "the plain search order does not look beside the program";
    EXPECT_NE(GetProcAddress(plain, "nvmlInit_v2"), nullptr);
    FreeLibrary(plain);
    EXPECT_EQ(SystemLibrary(L"nvml.dll").entry("nvmlInit_v2"), nullptr);
}

// Each use of a system library gives its reference back, so a library that
// nothing else holds leaves the process with its holder. (Wine keeps
// dxgi.dll once a factory was made: one the process has not loaded is used.)
TEST(Libraries, ASystemLibraryIsUnloadedWithItsHolder) {
    const wchar_t* unused = nullptr;
    for (const wchar_t* file : {L"msacm32.dll", L"mpr.dll", L"wtsapi32.dll", L"version.dll"})
        if (unused == nullptr && GetModuleHandleW(file) == nullptr) unused = file;
    if (unused == nullptr) GTEST_SKIP() << "every candidate library is loaded already";
    {
        const plat::win32::SystemLibrary library(unused);
        ASSERT_TRUE(library);
        EXPECT_NE(GetModuleHandleW(unused), nullptr);
    }
    EXPECT_EQ(GetModuleHandleW(unused), nullptr)
        << "the reference to " << std::string(unused, unused + std::wcslen(unused)) << " was not given back";
}

// The token's user as a SID, the desktop's user beside it, and the forms in
// which the Task Scheduler stores users brought back to a SID without any
// account look-up.
TEST(CurrentUser, TheTokensSidIsReadAndStoredUsersAreNeverLookedUp) {
    const std::wstring sid = plat::currentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-5-", 0), 0u) << std::string(sid.begin(), sid.end());
    EXPECT_EQ(sid.find_first_not_of(L"S-0123456789"), std::wstring::npos);
    EXPECT_EQ(plat::currentUserSid(), sid);

    // Started by hand on the desktop, the program runs as the desktop's user.
    // (A fresh Wine prefix starts its shell along with the first program:
    // give its taskbar a moment to appear.)
    for (int wait = 0; wait < 50 && GetShellWindow() == nullptr && FindWindowW(L"Shell_TrayWnd", nullptr) == nullptr;
         ++wait) {
        Sleep(100);
    }
    EXPECT_EQ(plat::desktopUserSid(), sid);

    EXPECT_EQ(plat::win32::userSid(sid), sid);
    EXPECT_EQ(plat::win32::userSid(L"S-1-5-32-544"), L"S-1-5-32-544");
    // An account name, as older versions wrote into a task, is not resolved.
    wchar_t name[256] = {};
    DWORD length = 256;
    ASSERT_TRUE(GetUserNameW(name, &length));
    EXPECT_EQ(plat::win32::userSid(name), L"");
    EXPECT_EQ(plat::win32::userSid(L""), L"");
    EXPECT_EQ(plat::win32::userSid(L"not a SID"), L"");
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
    // Every processor group's, not only this process's group as GetSystemInfo
    // counts them.
    EXPECT_EQ(plat::logicalProcessorCount(), GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_GE(plat::logicalProcessorCount(), info.dwNumberOfProcessors);

    std::uint64_t memory = 0;
    EXPECT_TRUE(plat::totalPhysicalMemory(memory));
    EXPECT_GT(memory, 0u);
    std::wstring name;
    ASSERT_TRUE(plat::computerName(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
}

}  // namespace
