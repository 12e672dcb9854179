// The portable readers of what the system hands over, given answers a real
// call should never give as well as the ones it does: counts beyond the
// buffer, texts without a NUL, registry answers that lie about their size, a
// conversion that claims more than it had room for. Every buffer is a heap
// block of exactly its size, so AddressSanitizer stops a read one unit past
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/outside_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// countWithin answers the smaller of the stated count and the buffer size. The stated count is
// compared at full width: 0x1'0000'0004 against 16 gives 16, not the 4 its low 32 bits hold. A
// buffer of 0 yields 0 whatever count is claimed.
TEST(OutsideBytes, ACountNeverPassesTheBuffer) {
    EXPECT_EQ(plat::countWithin(0, 16), 0u);
    EXPECT_EQ(plat::countWithin(15, 16), 15u);
    EXPECT_EQ(plat::countWithin(16, 16), 16u);
    EXPECT_EQ(plat::countWithin(17, 16), 16u);
    EXPECT_EQ(plat::countWithin(0x1'0000'0004ull, 16), 16u) << "a count that wraps 32 bits";
    EXPECT_EQ(plat::countWithin(5, 0), 0u);
}

TEST(OutsideBytes, TextOfAKnownLengthEndsAtTheFirstNulOrItsLastUnit) {
    struct Case {
        const char* what;
        std::optional<std::wstring> units;  // nothing: a null pointer
        std::size_t count;                  // what the caller says it holds
        std::wstring expected;
    };
    const Case cases[] = {
        {"null", std::nullopt, 5, L""},
        {"no units", L"", 0, L""},
        {"no NUL at all", L"GeForce", 7, L"GeForce"},
        {"a NUL inside", std::wstring(L"ab\0cd", 5), 5, L"ab"},
        {"a NUL first", std::wstring(L"\0abc", 4), 4, L""},
        {"fewer units than the text", L"abcdef", 3, L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // exact stays null for the nullopt case, so textBeforeNul gets a null pointer with a count
        // of 5 and must answer empty without reading anything.
        std::unique_ptr<wchar_t[]> exact;
        if (c.units) {
            // The block holds exactly count units and no terminator. For "fewer units than the
            // text" only "abc" of "abcdef" is copied, so a reader that looked for a NUL instead of
            // stopping at count would run off the block.
            exact = std::make_unique<wchar_t[]>(c.count);
            std::copy_n(c.units->data(), c.count, exact.get());
        }
        EXPECT_EQ(plat::textBeforeNul(exact.get(), c.count), c.expected);
    }
}

// A query that answers as told and writes `data` (cut to the buffer) into it.
plat::ValueQuery answering(bool ok, std::uint32_t type, std::uint64_t size, const Bytes& data,
                           std::uint32_t* capacitySeen = nullptr) {
    // data is captured by copy. The answer's size is returned exactly as given, whatever was
    // written. This lets a case claim more bytes than the buffer ever held, or a size that wraps
    // 32 bits.
    return [=](std::uint8_t* buffer, std::uint32_t capacity) {
        if (capacitySeen != nullptr) *capacitySeen = capacity;
        // The write is cut to capacity, so the query itself never writes past the caller's buffer.
        // With a capacity of 0 nothing is copied.
        std::copy_n(data.begin(), std::min<std::size_t>(data.size(), capacity), buffer);
        return plat::ValueAnswer{ok, type, size};
    };
}

// The string's units as raw bytes in memory order, size times sizeof(wchar_t), with no terminator
// added: L"abc" gives 3 units' worth of bytes.
Bytes unitsOf(const std::wstring& text) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
    return Bytes(first, first + text.size() * sizeof(wchar_t));
}

TEST(OutsideBytes, ARegistryStringIsReadOnlyAsFarAsTheAnswerAndTheBufferBothReach) {
    constexpr std::uint32_t kBinary = 3;
    const std::size_t unit = sizeof(wchar_t);
    struct Case {
        const char* what;
        std::size_t maxBytes;
        plat::ValueAnswer answer;
        std::wstring data;
        std::optional<std::wstring> expected;
    };
    // "a stray odd byte" claims 3 units plus 1 byte and yields 3 whole units. In both oversized
    // cases the result stops at maxBytes, 4 units, whatever size the answer claims.
    const Case cases[] = {
        {"terminated", 16, {true, win::kRegSz, 4 * unit}, std::wstring(L"abc\0", 4), L"abc"},
        {"unterminated", 16, {true, win::kRegSz, 3 * unit}, L"abc", L"abc"},
        {"a stray odd byte", 16, {true, win::kRegSz, 3 * unit + 1}, L"abcd", L"abc"},
        {"a size beyond the buffer, said to succeed", 4 * unit, {true, win::kRegSz, 1000}, L"abcdefgh", L"abcd"},
        {"a size that wraps 32 bits", 4 * unit, {true, win::kRegSz, 0x1'0000'0002ull}, L"abcdefgh", L"abcd"},
        {"no data", 16, {true, win::kRegSz, 0}, L"abc", L""},
        {"a limit of 0", 0, {true, win::kRegSz, 0}, L"", L""},
        {"failed", 16, {false, win::kRegSz, 3 * unit}, L"abc", std::nullopt},
        {"another type", 16, {true, kBinary, 3 * unit}, L"abc", std::nullopt},
        {"a number", 16, {true, win::kRegDword, 4}, L"a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sentinels show that the query was really called. Capacity must come back as
        // maxBytes, even for a limit of 0 and for the failing cases.
        std::uint32_t capacity = 99;
        std::wstring text = L"unchanged";
        const bool read = plat::stringFromQuery(
            c.maxBytes, answering(c.answer.ok, c.answer.type, c.answer.size, unitsOf(c.data), &capacity), text);
        EXPECT_EQ(capacity, c.maxBytes) << "the call is told the limit itself";
        // Failure, a binary type and a DWORD type each report false. The text is compared only
        // when a result is expected.
        EXPECT_EQ(read, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(text, *c.expected);
        }
    }
}

TEST(OutsideBytes, ARegistryNumberIsExactlyFourBytesOfItsType) {
    // Read as 0x80000007, so the first byte is the lowest and the top bit survives.
    const Bytes seven{7, 0, 0, 0x80};
    struct Case {
        const char* what;
        plat::ValueAnswer answer;
        std::optional<std::uint32_t> expected;
    };
    // Exactly 4 bytes are needed, and 3 is refused. A claimed 8 still succeeds with the value from
    // the 4 bytes actually in the buffer.
    const Case cases[] = {
        {"4 bytes", {true, win::kRegDword, 4}, 0x80000007u},
        {"3 bytes", {true, win::kRegDword, 3}, std::nullopt},
        {"8 bytes said to fit: the buffer's 4", {true, win::kRegDword, 8}, 0x80000007u},
        {"a text", {true, win::kRegSz, 4}, std::nullopt},
        {"failed", {false, win::kRegDword, 4}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t value = 1;
        EXPECT_EQ(plat::dwordFromQuery(answering(c.answer.ok, c.answer.type, c.answer.size, seven), value),
                  c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(value, *c.expected);
        }
    }
}

TEST(OutsideBytes, ACodePageTextIsWhatTheConversionMadeAndNeverMoreThanItsRoom) {
    const Bytes model{'S', 'S', 'D'};
    // A conversion that writes each byte as its character and answers `made`.
    const auto claiming = [](int made) {
        // The conversion writes at most min(size, capacity) characters but returns made unchanged.
        // This lets the result be cut both by the claim and by the room: claiming 3 with room for
        // 2 gives "SS", and claiming 2 of 3 written also gives "SS". A claim of 0 or a negative
        // claim yields an empty text.
        return [made](const char* bytes, int size, wchar_t* out, int capacity) {
            for (int i = 0; i < size && i < capacity; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
            return made;
        };
    };
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 8, claiming(3)), L"SSD");
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 8, claiming(0)), L"") << "failed";
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 8, claiming(-5)), L"");
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 2, claiming(3)), L"SS") << "more than its room";
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 8, claiming(2)), L"SS");

    int calls = 0;
    // counted returns 1 and counts its calls. A null source, a size of 0, no room, or a size of
    // 2^31 (past the largest 32-bit int) each give an empty text before the conversion is ever
    // called.
    const plat::CodePageConversion counted = [&](const char*, int, wchar_t*, int) { return ++calls, 1; };
    EXPECT_EQ(plat::wideFromCodePage(nullptr, 3, 8, counted), L"");
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 0, 8, counted), L"");
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, 0, counted), L"");
    EXPECT_EQ(plat::wideFromCodePage(model.data(), std::size_t{1} << 31, 8, counted), L"") << "beyond int";
    EXPECT_EQ(plat::wideFromCodePage(model.data(), 3, std::size_t{1} << 31, counted), L"") << "beyond int";
    EXPECT_EQ(calls, 0) << "sizes the conversion cannot be given never reach it";
}

}  // namespace
