// Multi-byte fields of the structures exchanged with drives and the system:
// little-endian, read and written here byte by byte so that no layout or
// alignment is assumed. Portable: the Win32 layer and the parsers above it
// share these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The lowest `Width` bytes of `value` at `at`, lowest first.
template <std::size_t Width, std::size_t N>
void putLittleEndian(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint64_t value) {
    static_assert(Width <= sizeof value);
    for (std::size_t i = 0; i < Width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The unsigned `T` stored lowest byte first at `bytes + at`. The caller has
// checked that all sizeof(T) bytes lie inside what was returned.
template <class T>
T readLittleEndian(const std::uint8_t* bytes, std::size_t at) {
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes[at + i]) << (8 * i));
    return value;
}
