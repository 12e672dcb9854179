// Plain value types and opaque handles shared by the platform headers.
//
// Nothing here includes <windows.h>: the logic builds the same way on every
// platform. The Win32 implementation casts these opaque pointers to and from
// the real handle types; the stand-in gives them its own simulated objects.
#pragma once

#include <cstdint>

namespace plat {

struct WindowTag;
struct IconTag;
struct DcTag;
struct ModuleTag;
struct MenuTag;

using WindowHandle = WindowTag*;  // HWND
using IconHandle = IconTag*;      // HICON
using DcHandle = DcTag*;          // HDC
using ModuleHandle = ModuleTag*;  // HMODULE / HINSTANCE
using MenuHandle = MenuTag*;      // HMENU

// Every kind of GDI object is a GDI object, which DeleteObject and
// SelectObject take whatever its kind, and no kind is another: a font handed
// where a brush is taken does not compile.
struct GdiObjectTag {};
struct FontTag : GdiObjectTag {};
struct BrushTag : GdiObjectTag {};
struct BitmapTag : GdiObjectTag {};
struct RegionTag : GdiObjectTag {};

using GdiObject = GdiObjectTag*;  // HGDIOBJ: any of the four below
using FontHandle = FontTag*;      // HFONT
using BrushHandle = BrushTag*;    // HBRUSH
using BitmapHandle = BitmapTag*;  // HBITMAP
using RegionHandle = RegionTag*;  // HRGN

// 0x00BBGGRR, red in the lowest byte, as GDI's COLORREF.
using Color = std::uint32_t;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr std::uint8_t redOf(Color c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t greenOf(Color c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t blueOf(Color c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace plat
