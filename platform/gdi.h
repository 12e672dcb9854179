// Windows graphics (gdi32, and the icon functions of user32). Every object is
// held by an owner that deletes or releases it, so a leak cannot be written.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

// A GDI object (brush, font, bitmap, region), deleted with DeleteObject.
class UniqueGdiObject {
public:
    UniqueGdiObject() = default;
    explicit UniqueGdiObject(GdiObject object) : object_(object) {}
    ~UniqueGdiObject() { reset(); }
    UniqueGdiObject(UniqueGdiObject&& other) noexcept : object_(other.release()) {}
    UniqueGdiObject& operator=(UniqueGdiObject&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;

    GdiObject get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    GdiObject release() {
        GdiObject o = object_;
        object_ = nullptr;
        return o;
    }
    void reset(GdiObject object = nullptr);

private:
    GdiObject object_ = nullptr;
};

// An icon, destroyed with DestroyIcon.
class UniqueIcon {
public:
    UniqueIcon() = default;
    explicit UniqueIcon(IconHandle icon) : icon_(icon) {}
    ~UniqueIcon() { reset(); }
    UniqueIcon(UniqueIcon&& other) noexcept : icon_(other.release()) {}
    UniqueIcon& operator=(UniqueIcon&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueIcon(const UniqueIcon&) = delete;
    UniqueIcon& operator=(const UniqueIcon&) = delete;

    IconHandle get() const { return icon_; }
    explicit operator bool() const { return icon_ != nullptr; }
    IconHandle release() {
        IconHandle i = icon_;
        icon_ = nullptr;
        return i;
    }
    void reset(IconHandle icon = nullptr);

private:
    IconHandle icon_ = nullptr;
};

// The screen's device context: GetDC(nullptr), released with ReleaseDC.
class ScreenDc {
public:
    ScreenDc();
    ~ScreenDc();
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    DcHandle get() const { return dc_; }

private:
    DcHandle dc_ = nullptr;
};

// A memory device context: CreateCompatibleDC(dc), deleted with DeleteDC.
class MemoryDc {
public:
    explicit MemoryDc(DcHandle compatibleWith);
    ~MemoryDc();
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    DcHandle get() const { return dc_; }

private:
    DcHandle dc_ = nullptr;
};

// Painting a window: BeginPaint on construction, EndPaint on destruction.
class PaintDc {
public:
    explicit PaintDc(WindowHandle window);
    ~PaintDc();
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    DcHandle get() const { return dc_; }

private:
    WindowHandle window_ = nullptr;
    DcHandle dc_ = nullptr;
    void* paintStruct_ = nullptr;  // PAINTSTRUCT, owned by the implementation
};

// SelectObject for the lifetime of this object: the object it replaced is
// selected back on destruction.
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
UniqueGdiObject createTopDownDib32(DcHandle dc, std::int32_t width, std::int32_t height,
                                   std::uint32_t** bits = nullptr);
// CreateBitmap(width, height, 1 plane, 1 bit, no bits).
UniqueGdiObject createMonochromeBitmap(std::int32_t width, std::int32_t height);
UniqueGdiObject createSolidBrush(Color color);
// CreateFontW(height, width 0, escapement 0, orientation 0, weight, not
// italic, underlined or struck out, charset, precisions, quality and pitch 0).
UniqueGdiObject createFont(const FontSpec& spec);
// CreateRoundRectRgn.
UniqueGdiObject createRoundRectRegion(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom, std::int32_t ellipseWidth,
                                      std::int32_t ellipseHeight);

void fillRect(DcHandle dc, const Rect& rect, GdiObject brush);
// SetBkMode(TRANSPARENT).
void setTransparentBackground(DcHandle dc);
void setTextColor(DcHandle dc, Color color);
// DrawTextW with length -1 (a null-terminated text).
void drawText(DcHandle dc, const std::wstring& text, const Rect& rect, std::uint32_t flags);

// CreateIconIndirect: an icon (fIcon true), hotspot (0, 0), from a mask and a
// colour bitmap. The icon keeps its own copies of both bitmaps.
UniqueIcon createIcon(GdiObject mask, GdiObject color);

}  // namespace plat
