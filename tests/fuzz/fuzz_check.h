// What every fuzz target shares: stopping loudly on a broken invariant, and
// reading the fuzzer's bytes as wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An empty `why` means the answer was sound; anything else is a finding.
inline void require(const std::string& why) {
    if (why.empty()) return;
    std::fprintf(stderr, "invariant broken: %s\n", why.c_str());
    std::abort();
}

// Two bytes per character, little-endian, as the platform's UTF-16 text
// arrives; an odd last byte is dropped.
inline std::wstring wideTextOf(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (static_cast<unsigned>(data[i + 1]) << 8)));
    return text;
}
