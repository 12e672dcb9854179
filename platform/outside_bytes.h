// Bytes and counts the system hands the program from outside it, read within
// bounds: the byte count a driver reports, a text of known length (a BSTR, a
// fixed-size description field), a registry value queried into a buffer, text
// in the system's code page. Portable and free of Windows headers: the Win32
// layer wraps the real calls around these, the simulated machine its own, and
// the tests and fuzz targets reach them with answers no real call would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// ---- Counts ---------------------------------------------------------------------
// The number of bytes a call reports having written into a buffer of
// `capacity` bytes, never more than the buffer: a driver that reports more
// must not lead a caller past its end.
constexpr std::uint32_t countWithin(std::uint64_t reported, std::uint32_t capacity) {
    return reported < capacity ? static_cast<std::uint32_t>(reported) : capacity;
}

// ---- Wide text of a known length ---------------------------------------------------
// The text in `count` wide units: up to the first NUL, or all of them when
// there is none. Nothing beyond them is read; null reads as the empty text.
std::wstring textBeforeNul(const wchar_t* units, std::size_t count);

// ---- Registry values -----------------------------------------------------------------
// What one query of a value into a buffer answered: success, the value's type
// and the size in bytes it reported. A successful answer should not report
// more than the buffer holds; one that does is read as far as the buffer.
struct ValueAnswer {
    bool ok = false;
    std::uint32_t type = 0;
    std::uint64_t size = 0;
};
// Queries the value into `buffer`, whose size is `capacity` bytes. A value
// that does not fit is a failed answer, as RegQueryValueExW's ERROR_MORE_DATA.
using ValueQuery = std::function<ValueAnswer(std::uint8_t* buffer, std::uint32_t capacity)>;

// A REG_DWORD of exactly 4 bytes, little-endian; false for any other answer.
bool dwordFromQuery(const ValueQuery& query, std::uint32_t& out);
// A REG_SZ value of at most `maxBytes`: its text up to the first zero or the
// end of the bytes returned, a stray odd byte left out. The buffer holds at
// least one wide unit, so it is never null, not even for a limit of 0 (a
// query without a buffer answers the size alone, and succeeds).
bool stringFromQuery(std::size_t maxBytes, const ValueQuery& query, std::wstring& out);

// ---- Text in the system's code page ----------------------------------------------------
// Converts `size` bytes into at most `capacity` wide units at `out` and answers
// how many it made, 0 on failure: MultiByteToWideChar's contract.
using CodePageConversion = std::function<int(const char* bytes, int size, wchar_t* out, int capacity)>;
// The `size` bytes (no terminator among them) as at most `maxChars` wide
// characters. Empty for no bytes, for sizes the conversion cannot be given,
// and when it fails; an answer beyond the room it was given is cut to it.
std::wstring wideFromCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars,
                              const CodePageConversion& convert);

}  // namespace plat

// The registry's value types, under names of our own; checked against the
// platform's headers by the Windows-side tests.
namespace win {
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;
}  // namespace win
