#include "base/wide_format.h"

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\''; }
// C99 length modifiers plus the Microsoft ones (I, I32, I64, w).
bool isLengthModifier(wchar_t c) {
    return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L't' || c == L'I' ||
           c == L'w';
}

// Position of the first character after a run of digits starting at `i`.
std::size_t skipDigits(std::wstring_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// Position after a field width or precision value: digits, or '*' optionally
// followed by an argument position "n$".
std::size_t skipCount(std::wstring_view s, std::size_t i) {
    if (i < s.size() && s[i] == L'*') {
        std::size_t j = skipDigits(s, i + 1);
        return (j > i + 1 && j < s.size() && s[j] == L'$') ? j + 1 : i + 1;
    }
    return skipDigits(s, i);
}

}  // namespace

std::wstring widenStringConversions(std::wstring_view format) {
    std::wstring out;
    out.reserve(format.size() + 8);
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != L'%') {
            out += format[i++];
            continue;
        }
        // One conversion: % [n$] [flags] [width] [.precision]
        // [length] conversion.
        std::size_t j = i + 1;
        std::size_t afterPosition = skipDigits(format, j);
        if (afterPosition > j && afterPosition < format.size() && format[afterPosition] == L'$') {
            j = afterPosition + 1;
        }
        while (j < format.size() && isFlag(format[j])) ++j;
        j = skipCount(format, j);
        if (j < format.size() && format[j] == L'.') j = skipCount(format, j + 1);
        std::size_t lengthStart = j;
        while (j < format.size() && isLengthModifier(format[j])) {
            ++j;
            // I32 / I64
            if (format[j - 1] == L'I') j = skipDigits(format, j);
        }
        bool hasLength = j > lengthStart;
        if (j >= format.size()) {
            // Unfinished: nothing to convert, copy as it stands.
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, j - i));
        if (format[j] == L's' && !hasLength) out += L'l';
        out += format[j];
        i = j + 1;
    }
    return out;
}
