// The numbers the drawing calls of platform/gdi.h take: text drawing flags,
// font weight and character set. The values are the platform's, checked
// against its headers by the Windows-side tests.
#pragma once

#include <cstdint>

namespace win {

// DrawText.
constexpr std::uint32_t kDtCenter = 0x0001;
constexpr std::uint32_t kDtVCenter = 0x0004;
constexpr std::uint32_t kDtSingleLine = 0x0020;

// Fonts.
constexpr int kFwBold = 700;
constexpr std::uint32_t kDefaultCharset = 1;

}  // namespace win
