/*
 * Decodes UTF-8 one sequence at a time. The lead byte fixes the sequence length and the allowed
 * range of the second byte, and the remaining bytes must be continuation bytes. Each finished code
 * point goes to appendCodePoint, which splits it into a surrogate pair where wchar_t is 16 bits. A
 * broken sequence yields one U+FFFD, and decoding resumes at the byte that broke it.
 */
#include "base/utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendCodePoint(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and its low
        // ten bits, 0x200, give 0xDE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::wstring wideFromUtf8(const char* bytes, std::size_t size) {
    // This NUL scan bounds every later read, so the decode loop never looks past the first NUL or
    // past size.
    std::size_t end = 0;
    while (end < size && bytes[end] != '\0') ++end;

    std::wstring out;
    std::size_t i = 0;
    while (i < end) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which rules out
        // overlong forms, surrogates and values above U+10FFFF.
        std::size_t length = 0;
        std::uint8_t secondLow = 0x80;
        std::uint8_t secondHigh = 0xBF;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0) secondLow = 0xA0;
            if (lead == 0xED) secondHigh = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) secondLow = 0x90;
            if (lead == 0xF4) secondHigh = 0x8F;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool complete = true;
        for (; taken < length; ++taken) {
            if (i + taken >= end) {
                complete = false;
                break;
            }
            const auto b = static_cast<std::uint8_t>(bytes[i + taken]);
            const bool fits = taken == 1 ? (b >= secondLow && b <= secondHigh) : isContinuation(b);
            if (!fits) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // An ill-formed sequence is replaced as a whole, up to the byte that
        // broke it, which then starts afresh.
        appendCodePoint(out, complete ? cp : kReplacement);
        // Example: E2 82 41 breaks with taken at 2, so one U+FFFD is written and 41 is decoded
        // next as 'A'.
        i += taken;
    }
    return out;
}
