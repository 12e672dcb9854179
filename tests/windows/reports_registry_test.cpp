// The report builders against the real (Wine) registry and system calls,
// where a wide character is two bytes and a value may hold 1024 bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "reports/reports.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\OndravelReportTest";

class RegReadStrOnWindows : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    static void put(DWORD type, const void* data, DWORD bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, L"Value", 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::wstring read() { return regReadStr(plat::RegRoot::CurrentUser, kKey, L"Value"); }
};

TEST_F(RegReadStrOnWindows, AtMost1024BytesOfPlainText) {
    const std::wstring fits(511, L'x');
    put(REG_SZ, fits.c_str(), static_cast<DWORD>((fits.size() + 1) * sizeof(wchar_t)));  // 1024 bytes
    EXPECT_EQ(read(), fits);

    const std::wstring tooLong(512, L'y');
    put(REG_SZ, tooLong.c_str(), static_cast<DWORD>((tooLong.size() + 1) * sizeof(wchar_t)));  // 1026 bytes
    EXPECT_EQ(read(), L"");

    put(REG_EXPAND_SZ, L"%SystemRoot%", sizeof L"%SystemRoot%");
    EXPECT_EQ(read(), L"");
    put(REG_MULTI_SZ, L"a\0b\0", sizeof L"a\0b\0");
    EXPECT_EQ(read(), L"");
}

TEST_F(RegReadStrOnWindows, UnterminatedTextEndsWithTheBytesReturned) {
    put(REG_SZ, L"abcdef", 3 * sizeof(wchar_t));
    EXPECT_EQ(read(), L"abc");
    put(REG_SZ, L"abcdef", 3 * sizeof(wchar_t) + 1);  // a stray odd byte
    EXPECT_EQ(read(), L"abc");
    // Exactly 1024 bytes and no zero: Windows hands them over as they are,
    // Wine asks for room to add the zero. Either way nothing past the data.
    const std::wstring full(512, L'q');
    put(REG_SZ, full.c_str(), 1024);
    const std::wstring got = read();
    EXPECT_TRUE(got == full || got.empty()) << got.size() << " characters";
}

TEST(SpecReportOnWindows, TheMachineIsDescribedWithItsFixedLines) {
    const std::wstring text = buildSpecReport();
    EXPECT_EQ(text.rfind(L"PCスペック詳細\r\n\r\nコンピューター名 : ", 0), 0u);
    EXPECT_NE(text.find(L"\r\nOS : "), std::wstring::npos);
    EXPECT_NE(text.find(L"\r\n      物理 "), std::wstring::npos);
    EXPECT_EQ(text.find(L"物理 0 コア"), std::wstring::npos) << "the processor records were not counted";
    EXPECT_NE(text.find(L"\r\nメモリ : "), std::wstring::npos);
    EXPECT_NE(text.find(L"\r\n[ストレージ]\r\n"), std::wstring::npos);
}

}  // namespace
