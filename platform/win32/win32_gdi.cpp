// GDI objects, device contexts, drawing and icons through gdi32 and user32.
#include "platform/gdi.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace plat {
namespace {

HDC asDc(DcHandle dc) { return reinterpret_cast<HDC>(dc); }
HGDIOBJ asObject(GdiObject object) { return reinterpret_cast<HGDIOBJ>(object); }
HWND asWindow(WindowHandle window) { return reinterpret_cast<HWND>(window); }
GdiObject fromObject(HGDIOBJ object) { return reinterpret_cast<GdiObject>(object); }
DcHandle fromDc(HDC dc) { return reinterpret_cast<DcHandle>(dc); }

// The owner of the kind `Owned` holds, for a new object of that kind.
template <class Owned, class Object>
Owned own(Object object) {
    return Owned(reinterpret_cast<decltype(std::declval<Owned&>().get())>(object));
}

RECT toRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// HGDI_ERROR, spelled without the header's unsigned literal that becomes -1
// only through a signed/unsigned conversion.
const HGDIOBJ kSelectFailed = reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1));

}  // namespace

void deleteGdiObject(GdiObject object) { DeleteObject(asObject(object)); }
void destroyIcon(IconHandle icon) { DestroyIcon(reinterpret_cast<HICON>(icon)); }
void releaseScreenDc(DcHandle dc) { ReleaseDC(nullptr, asDc(dc)); }
void deleteMemoryDc(DcHandle dc) { DeleteDC(asDc(dc)); }

ScreenDc getScreenDc() { return ScreenDc(fromDc(GetDC(nullptr))); }
MemoryDc createMemoryDc(DcHandle compatibleWith) { return MemoryDc(fromDc(CreateCompatibleDC(asDc(compatibleWith)))); }

void paintWindow(WindowHandle window, const std::function<void(DcHandle dc)>& draw) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(asWindow(window), &paint);
    if (!dc) return;
    // Ended however the drawing ends: an exception is caught only at the
    // window procedure, and an unmatched BeginPaint would keep the caret hidden.
    struct EndAtExit {
        HWND window;
        PAINTSTRUCT* paint;
        ~EndAtExit() { EndPaint(window, paint); }
    } const end{asWindow(window), &paint};
    draw(fromDc(dc));
}

SelectedObject::SelectedObject(DcHandle dc, GdiObject object) : dc_(dc) {
    if (!dc || !object) return;
    // Selecting a region answers a region kind, not the replaced object, and
    // there is nothing to select back.
    const bool isRegion = GetObjectType(asObject(object)) == OBJ_REGION;
    HGDIOBJ previous = SelectObject(asDc(dc), asObject(object));
    if (!isRegion && previous != kSelectFailed) previous_ = fromObject(previous);
}

SelectedObject::~SelectedObject() {
    if (dc_ && previous_) SelectObject(asDc(dc_), asObject(previous_));
}

UniqueBitmap createTopDownDib32(DcHandle dc, std::int32_t width, std::int32_t height, std::uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(asDc(dc), &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bits) *bits = bitmap ? static_cast<std::uint32_t*>(pixels) : nullptr;
    return own<UniqueBitmap>(bitmap);
}

UniqueBitmap createMonochromeBitmap(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return own<UniqueBitmap>(CreateBitmap(width, height, 1, 1, nullptr));
    // Without bits the contents are undefined; all zero means no pixel of an
    // icon mask is transparent. Rows are padded to 16 bits.
    const std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
    std::vector<std::uint8_t> zeros(stride * static_cast<std::size_t>(height), 0);
    return own<UniqueBitmap>(CreateBitmap(width, height, 1, 1, zeros.data()));
}

UniqueBrush createSolidBrush(Color color) { return own<UniqueBrush>(CreateSolidBrush(color)); }

UniqueFont createFont(const FontSpec& spec) {
    return own<UniqueFont>(CreateFontW(spec.height, 0, 0, 0, spec.weight, FALSE, FALSE, FALSE, spec.charset, 0, 0, 0, 0,
                                       spec.face.c_str()));
}

UniqueRegion createRoundRectRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                   std::int32_t ellipseWidth, std::int32_t ellipseHeight) {
    return own<UniqueRegion>(CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight));
}

void fillRect(DcHandle dc, const Rect& rect, BrushHandle brush) {
    const RECT r = toRect(rect);
    FillRect(asDc(dc), &r, reinterpret_cast<HBRUSH>(brush));
}

void setTransparentBackground(DcHandle dc) { SetBkMode(asDc(dc), TRANSPARENT); }

void setTextColor(DcHandle dc, Color color) { SetTextColor(asDc(dc), color); }

void drawText(DcHandle dc, const std::wstring& text, const Rect& rect, std::uint32_t flags) {
    RECT r = toRect(rect);
    // DT_MODIFYSTRING would let DrawTextW write into the caller's constant text.
    DrawTextW(asDc(dc), text.c_str(), -1, &r, flags & ~static_cast<std::uint32_t>(DT_MODIFYSTRING));
}

UniqueIcon createIcon(BitmapHandle mask, BitmapHandle color) {
    ICONINFO info{};
    info.fIcon = TRUE;
    info.xHotspot = 0;
    info.yHotspot = 0;
    info.hbmMask = reinterpret_cast<HBITMAP>(mask);
    info.hbmColor = reinterpret_cast<HBITMAP>(color);
    return UniqueIcon(reinterpret_cast<IconHandle>(CreateIconIndirect(&info)));
}

}  // namespace plat
