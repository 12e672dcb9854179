// Multi-byte fields of the requests sent to drives: the platform's structures
// are little-endian, written here byte by byte so that no layout is assumed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The lowest `Width` bytes of `value` at `at`, lowest first.
template <std::size_t Width, std::size_t N>
void putLittleEndian(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint64_t value) {
    static_assert(Width <= sizeof value);
    for (std::size_t i = 0; i < Width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
