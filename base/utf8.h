// UTF-8 text from a fixed-size byte buffer, as wide text.
#pragma once

#include <cstddef>
#include <string>

// Decodes the bytes up to the first NUL or to `size`, whichever comes first,
// never reading past `size`. Each ill-formed part (a stray continuation byte,
// an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short
// by the NUL or the end) becomes one U+FFFD. Where wchar_t is 16 bits (Windows)
// characters above U+FFFF become surrogate pairs; elsewhere wchar_t holds the
// code point itself.
std::wstring wideFromUtf8(const char* bytes, std::size_t size);
