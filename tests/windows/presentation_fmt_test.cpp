// fmt on the Microsoft runtime, where "%s" in a wide format is a wide string
// and a text that does not fit is written without its terminator.
#include <string>

#include <gtest/gtest.h>

#include "base/format.h"

namespace {

TEST(FmtOnWindows, StringConversionTakesAWideString) {
    EXPECT_EQ(fmt(L"GPU   %s\u2103", L"46"), L"GPU   46\u2103");
    EXPECT_EQ(fmt(L"[%-6s|%s]", L"ab", L"温度取得なし"), L"[ab    |温度取得なし]");
    EXPECT_EQ(fmt(L"%02d:%02d %.1f 100%%", 7, 5, 15.94), L"07:05 15.9 100%");
}

TEST(FmtOnWindows, LongTextIsCutTo1023CharactersAndTerminated) {
    for (std::size_t length : {1022u, 1023u, 1024u, 5000u}) {
        SCOPED_TRACE(length);
        const std::wstring argument(length, L'x');
        const std::wstring out = fmt(L"%s", argument.c_str());
        EXPECT_EQ(out, argument.substr(0, 1023));
    }
}

}  // namespace
