/*
 * Covers the wide-text helpers that build what the user reads. tempStr rounds a temperature to
 * whole degrees, or shows "--" outside its window. fmt is a printf-style formatter whose %s takes
 * wide strings and whose output is cut to 1023 characters. widenStringConversions rewrites bare %s
 * conversions to %ls. blankControls turns control, separator and bidirectional characters into
 * single spaces. Each test walks a case table under SCOPED_TRACE, so a failure names its input.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/plain_text.h"
#include "presentation/text.h"
#include "base/wide_format.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Halves round away from zero: 45.5 gives 46, -0.5 gives -1, -49.5 gives -50. The window is judged
// on the unrounded value: -49.99 prints "-50" while -50.0 is "--", and 149.99 prints "150" while
// 150.0 is "--". Both -0.4 and -0.0 print "0" with no sign.
TEST(TempStr, RoundsHalvesAwayFromZeroInsideTheReadingWindow) {
    struct Case {
        double t;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {45.5, L"46"},   {45.4999, L"45"}, {-0.4, L"0"},     {-0.5, L"-1"},    {-49.5, L"-50"},
        {-49.4, L"-49"}, {-50.0, L"--"},   {149.49, L"149"}, {149.5, L"150"},  {150.0, L"--"},
        {-999.0, L"--"}, {kNaN, L"--"},    {kInf, L"--"},    {-kInf, L"--"},   {0.0, L"0"},
        {-0.0, L"0"},    {39.85, L"40"},   {-49.99, L"-50"}, {149.99, L"150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(tempStr(c.t), c.expected);
    }
}

TEST(Fmt, StringConversionTakesAWideString) {
    EXPECT_EQ(fmt(L"GPU   %s\u2103", L"46"), L"GPU   46\u2103");
    EXPECT_EQ(fmt(L"%s  %s\u2103", L"NVMe", L"--"), L"NVMe  --\u2103");
    // Non-ASCII arguments arrive whole, not cut at the first wide unit.
    EXPECT_EQ(fmt(L"[%s]", L"温度取得なし"), L"[温度取得なし]");
    // Width, left-justification and precision count wide characters of the argument: "%.2s" keeps
    // "ab".
    EXPECT_EQ(fmt(L"[%-6s|%6s]", L"ab", L"cd"), L"[ab    |    cd]");
    EXPECT_EQ(fmt(L"[%.2s]", L"abcdef"), L"[ab]");
    EXPECT_EQ(fmt(L"%ls", L"explicit"), L"explicit");
}

TEST(Fmt, NumbersPercentAndLineEnds) {
    EXPECT_EQ(fmt(L"%d", -3), L"-3");
    EXPECT_EQ(fmt(L"%02d:%02d", 7, 45), L"07:45");
    EXPECT_EQ(fmt(L"%04d", 42), L"0042");
    EXPECT_EQ(fmt(L"%.1f GB", 15.94), L"15.9 GB");
    EXPECT_EQ(fmt(L"%.0f", 511.7), L"512");
    EXPECT_EQ(fmt(L"100%% %s", L"done"), L"100% done");
    // With no arguments, CR LF and backslashes pass through untouched; only %-sequences are
    // interpreted.
    EXPECT_EQ(fmt(L"a\r\nb"), L"a\r\nb");
    EXPECT_EQ(fmt(L"\\\\.\\PhysicalDrive%d", 3), L"\\\\.\\PhysicalDrive3");
}

TEST(Fmt, LongTextIsCutTo1023CharactersAndTerminated) {
    struct Case {
        std::size_t argumentLength;
        std::size_t expectedLength;
    };
    // "<" + argument + ">" : 1021 + 2 fits exactly, longer ones are cut.
    const Case cases[] = {{1021, 1023}, {1022, 1023}, {1023, 1023}, {5000, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argumentLength);
        const std::wstring argument(c.argumentLength, L'x');
        const std::wstring out = fmt(L"<%s>", argument.c_str());
        ASSERT_EQ(out.size(), c.expectedLength);
        EXPECT_EQ(out.front(), L'<');
        EXPECT_EQ(out.substr(1, 1021), std::wstring(1021, L'x'));
        EXPECT_EQ(out.back(), c.argumentLength == 1021 ? L'>' : L'x');
    }
    // Cut in the middle of a number conversion too.
    const std::wstring prefix(1020, L'p');
    // 1020 'p's leave room for 3 more characters, so 123456 is cut to "123".
    EXPECT_EQ(fmt(L"%s%d", prefix.c_str(), 123456), prefix + L"123");
}

TEST(WidenStringConversions, RewritesOnlyPlainStringConversions) {
    struct Case {
        const wchar_t* format;
        const wchar_t* expected;
    };
    // Only a bare s conversion gains an l, after any flags, width, precision, '*' or positional
    // index. The sequences %ls, %hs, %lls, %S and other conversions such as %I64d and %zd are left
    // alone. "%%" is a literal percent, so "%%s" stays and "%%%s" rewrites only its third percent.
    // A trailing "%" or "%-1" with no conversion letter is kept as is.
    const Case cases[] = {
        {L"", L""},
        {L"no conversions", L"no conversions"},
        {L"%s", L"%ls"},
        {L"GPU   %s\u2103", L"GPU   %ls\u2103"},
        {L"%s  %s", L"%ls  %ls"},
        {L"%-10s|", L"%-10ls|"},
        {L"%.3s", L"%.3ls"},
        {L"%*.*s", L"%*.*ls"},
        {L"%2$s %1$s", L"%2$ls %1$ls"},
        {L"%ls %hs %lls", L"%ls %hs %lls"},
        {L"%%s", L"%%s"},
        {L"100%% %s", L"100%% %ls"},
        {L"%%%s", L"%%%ls"},
        {L"%d %02d %.1f %c %x", L"%d %02d %.1f %c %x"},
        {L"%I64d %zd %s", L"%I64d %zd %ls"},
        {L"%S", L"%S"},
        {L"end %", L"end %"},
        {L"end %-1", L"end %-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.format)));
        EXPECT_EQ(widenStringConversions(c.format), c.expected);
    }
}

TEST(BlankControls, EachControlBecomesOneBlankAndNothingElseChanges) {
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring expected;
    };
    // Each replaced character becomes exactly one space, so lengths never change. C0 controls,
    // DEL, C1 (including NEL), U+2028/U+2029, and the bidirectional embeddings, overrides,
    // isolates and marks are all blanked. Near neighbours such as U+2065, U+206A, ZWJ, no-break
    // spaces and ordinary CJK text are kept.
    const Case cases[] = {
        {"plain text", L"Samsung SSD 870 EVO 1TB", L"Samsung SSD 870 EVO 1TB"},
        {"empty", L"", L""},
        {"CR LF forging a report line", L"Disk\r\n  Drive9 : x", L"Disk    Drive9 : x"},
        {"tab, NUL, escape, DEL",
         std::wstring(L"a\tb\0c\x1B"
                      L"d\x7F",
                      8),
         L"a b c d "},
        {"every C0 control", std::wstring(L"\x01\x02\x08\x0B\x0C\x0E\x1F"), std::wstring(7, L' ')},
        {"C1 controls, NEL among them", L"a\u0080b\u0085c\u009F", L"a b c "},
        {"line and paragraph separators", L"a\u2028b\u2029c", L"a b c"},
        {"bidirectional embeddings and overrides", L"\u202A\u202B\u202C\u202D\u202E", std::wstring(5, L' ')},
        {"bidirectional isolates", L"\u2066\u2067\u2068\u2069", std::wstring(4, L' ')},
        {"bidirectional marks", L"x\u200Ey\u200Fz\u061C", L"x y z "},
        {"right-to-left override reversing a name", L"GPU \u202E0907 XTR", L"GPU  0907 XTR"},
        {"neighbours of the controls stay", L" ~\u00A0\u00E9\u2027\u202F\u2065\u206A\u200D\u061B\u2103",
         L" ~\u00A0\u00E9\u2027\u202F\u2065\u206A\u200D\u061B\u2103"},
        {"Japanese text", L"温度の詳細", L"温度の詳細"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blankControls(c.text), c.expected);
    }
}

}  // namespace
