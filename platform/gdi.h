// Windows graphics (gdi32, and the icon functions of user32). Every object is
// held by an owner that deletes or releases it, so a leak cannot be written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"
#include "platform/unique_handle.h"

namespace plat {

// The close functions of the owners below, each backend's own; called only
// through an owner.
void deleteGdiObject(GdiObject object);  // DeleteObject
void destroyIcon(IconHandle icon);       // DestroyIcon
void releaseScreenDc(DcHandle dc);       // ReleaseDC(nullptr, dc)
void deleteMemoryDc(DcHandle dc);        // DeleteDC

// GDI objects, one owner type for each kind.
using UniqueFont = UniqueHandle<FontHandle, deleteGdiObject>;
using UniqueBrush = UniqueHandle<BrushHandle, deleteGdiObject>;
using UniqueBitmap = UniqueHandle<BitmapHandle, deleteGdiObject>;
using UniqueRegion = UniqueHandle<RegionHandle, deleteGdiObject>;
// An icon made by createIcon.
using UniqueIcon = UniqueHandle<IconHandle, destroyIcon>;
// The screen's device context.
using ScreenDc = UniqueHandle<DcHandle, releaseScreenDc>;
// A memory device context.
using MemoryDc = UniqueHandle<DcHandle, deleteMemoryDc>;

// GetDC(nullptr).
ScreenDc getScreenDc();
// CreateCompatibleDC(compatibleWith).
MemoryDc createMemoryDc(DcHandle compatibleWith);

// Painting a window: BeginPaint, `draw` with the paint DC, EndPaint. Nothing is
// drawn when BeginPaint fails.
void paintWindow(WindowHandle window, const std::function<void(DcHandle dc)>& draw);

// SelectObject for the lifetime of this object: the object it replaced is
// selected back on destruction. Takes a font, brush, bitmap or region.
class SelectedObject {
public:
    SelectedObject(DcHandle dc, GdiObject object);
    ~SelectedObject();
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    DcHandle dc_ = nullptr;
    GdiObject previous_ = nullptr;
};

struct FontSpec {
    std::wstring face;
    std::int32_t height = 0;  // cell height in logical units (positive)
    std::int32_t weight = 0;
    std::uint32_t charset = 1;  // DEFAULT_CHARSET
};

// CreateDIBSection: width x height, 32 bits per pixel, BI_RGB, top-down rows
// (negative header height), DIB_RGB_COLORS. `bits` (optional) receives the
// pixel memory, 0x00RRGGBB per pixel, owned by the bitmap.
UniqueBitmap createTopDownDib32(DcHandle dc, std::int32_t width, std::int32_t height, std::uint32_t** bits = nullptr);
// CreateBitmap(width, height, 1 plane, 1 bit, no bits).
UniqueBitmap createMonochromeBitmap(std::int32_t width, std::int32_t height);
UniqueBrush createSolidBrush(Color color);
// CreateFontW(height, width 0, escapement 0, orientation 0, weight, not
// italic, underlined or struck out, charset, precisions, quality and pitch 0).
UniqueFont createFont(const FontSpec& spec);
// CreateRoundRectRgn.
UniqueRegion createRoundRectRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                   std::int32_t ellipseWidth, std::int32_t ellipseHeight);

void fillRect(DcHandle dc, const Rect& rect, BrushHandle brush);
// SetBkMode(TRANSPARENT).
void setTransparentBackground(DcHandle dc);
void setTextColor(DcHandle dc, Color color);
// DrawTextW with length -1 (a null-terminated text).
void drawText(DcHandle dc, const std::wstring& text, const Rect& rect, std::uint32_t flags);

// CreateIconIndirect: an icon (fIcon true), hotspot (0, 0), from a mask and a
// colour bitmap. The icon keeps its own copies of both bitmaps.
UniqueIcon createIcon(BitmapHandle mask, BitmapHandle color);

}  // namespace plat

// The numbers these calls take, under names of our own; the values are the
// platform's, checked against its headers by the Windows-side tests.
namespace win {

// DrawText.
constexpr std::uint32_t kDtCenter = 0x0001;
constexpr std::uint32_t kDtVCenter = 0x0004;
constexpr std::uint32_t kDtSingleLine = 0x0020;

// Fonts.
constexpr int kFwBold = 700;
constexpr std::uint32_t kDefaultCharset = 1;

}  // namespace win
