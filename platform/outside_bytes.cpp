/*
 * Reads what outside calls put into buffers, trusting a reported size only as far as the buffer
 * reaches. Each reader sizes a buffer, hands it to the injected query or conversion, checks the
 * answer, and then counts only the bytes that lie inside.
 */
#include "platform/outside_bytes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "platform/little_endian.h"

namespace plat {

// std::find stops at `units + count`, so text with no NUL keeps all `count` units.
std::wstring textBeforeNul(const wchar_t* units, std::size_t count) {
    if (units == nullptr) return {};
    return std::wstring(units, std::find(units, units + count, L'\0'));
}

bool dwordFromQuery(const ValueQuery& query, std::uint32_t& out) {
    std::array<std::uint8_t, sizeof(std::uint32_t)> bytes{};
    const auto capacity = static_cast<std::uint32_t>(bytes.size());
    const ValueAnswer answer = query(bytes.data(), capacity);
    // A reported size below 4 fails, since it is then less than `capacity`.
    if (!answer.ok || answer.type != win::kRegDword || countWithin(answer.size, capacity) != capacity) return false;
    out = readLittleEndian<std::uint32_t>(bytes.data(), 0);
    return true;
}

bool stringFromQuery(std::size_t maxBytes, const ValueQuery& query, std::wstring& out) {
    // The call is told the limit itself, which must fit its 32-bit size.
    const auto limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxBytes, UINT32_MAX));
    // Rounds the byte limit up to whole wide units, with at least one: a limit of 5 gives 3 units,
    // and 0 gives 1.
    std::vector<wchar_t> buffer(std::max<std::size_t>((std::size_t{limit} + sizeof(wchar_t) - 1) / sizeof(wchar_t), 1));
    const ValueAnswer answer = query(reinterpret_cast<std::uint8_t*>(buffer.data()), limit);
    if (!answer.ok || answer.type != win::kRegSz) return false;
    // Stored data need not end with a zero: never read past the bytes returned.
    out = textBeforeNul(buffer.data(), countWithin(answer.size, limit) / sizeof(wchar_t));
    return true;
}

std::wstring wideFromCodePage(const std::uint8_t* bytes, std::size_t size, std::size_t maxChars,
                              const CodePageConversion& convert) {
    // The conversion counts in int.
    if (bytes == nullptr || size == 0 || maxChars == 0 || size > INT_MAX || maxChars > INT_MAX || !convert) return {};
    std::wstring text(maxChars, L'\0');
    const int made =
        convert(reinterpret_cast<const char*>(bytes), static_cast<int>(size), text.data(), static_cast<int>(maxChars));
    // A zero or negative count gives empty text.
    text.resize(made > 0 ? std::min(static_cast<std::size_t>(made), maxChars) : 0);
    return text;
}

}  // namespace plat
