/*
 * Grabs a screen rectangle into a 32-bit top-down pixel buffer through a memory DC and a DIB
 * section, then answers colour counts, bounds and sub-regions over that buffer and writes it out
 * as a BMP. Pixels are kept as 0x00RRGGBB with the top byte cleared, so every colour query first
 * converts its COLORREF with toPixel before comparing. A capture that failed at any step stays
 * empty with zero size, so every query finds nothing and saveBmp returns false. artifactPath names
 * the saved files after the running gtest test.
 */
#include "screen_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "e2e_config.h"

namespace e2e {
namespace {

// COLORREF keeps red in the low byte; this reorders it to the buffer's layout, e.g. RGB(0x12,
// 0x34, 0x56) becomes 0x00123456.
constexpr std::uint32_t toPixel(COLORREF colour) {
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

BITMAPINFOHEADER topDownHeader(int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A negative height makes the rows run top to bottom, so row y starts at y * width in the
    // buffer.
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    return header;
}

// Holds the whole-screen DC and releases it on every return path of ofScreen; copying is deleted
// so it is released only once.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

Capture Capture::ofScreen(const RECT& area) {
    Capture capture;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // An empty or inverted rectangle gives an empty capture before any GDI object is made.
    if (width <= 0 || height <= 0) return capture;

    const ScreenDc screen;
    if (screen.get() == nullptr) return capture;
    // Both deleters run on every return below, the early ones included.
    const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(&DeleteDC)> memory(CreateCompatibleDC(screen.get()),
                                                                                  &DeleteDC);
    BITMAPINFO info{};
    info.bmiHeader = topDownHeader(width, height);
    void* bits = nullptr;
    const std::unique_ptr<std::remove_pointer_t<HBITMAP>, decltype(&DeleteObject)> bitmap(
        CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0), &DeleteObject);
    if (!memory || !bitmap || bits == nullptr) return capture;

    // BitBlt writes into the DIB's bits only while it is selected into the memory DC; the previous
    // object is put back before the deleters run, because a bitmap still selected into a DC cannot
    // be deleted.
    const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    const BOOL copied = BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
    // Flushes batched GDI drawing so the DIB memory holds the copied pixels before it is read.
    GdiFlush();
    SelectObject(memory.get(), previous);
    if (!copied) return capture;

    const auto* source = static_cast<const std::uint32_t*>(bits);
    capture.pixels_.assign(source, source + static_cast<size_t>(width) * static_cast<size_t>(height));
    // BitBlt leaves the top byte unspecified; clearing it lets stored pixels compare equal to
    // toPixel values.
    for (auto& pixel : capture.pixels_) pixel &= 0x00FFFFFFu;
    capture.width_ = width;
    capture.height_ = height;
    return capture;
}

COLORREF Capture::at(int x, int y) const {
    // Any point outside the capture answers CLR_INVALID, which is every point of an empty capture.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const std::uint32_t pixel = pixels_[static_cast<size_t>(y) * width_ + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

int Capture::count(COLORREF colour, const RECT& within) const {
    const std::uint32_t wanted = toPixel(colour);
    int found = 0;
    // The rectangle is clipped to the capture, so only the overlap is counted, e.g. a left edge of
    // -5 starts at column 0.
    for (int y = std::max<int>(within.top, 0); y < std::min<int>(within.bottom, height_); ++y) {
        for (int x = std::max<int>(within.left, 0); x < std::min<int>(within.right, width_); ++x) {
            if (pixels_[static_cast<size_t>(y) * width_ + x] == wanted) ++found;
        }
    }
    return found;
}

int Capture::count(COLORREF colour) const { return count(colour, RECT{0, 0, width_, height_}); }

std::optional<RECT> Capture::boundsOf(COLORREF colour) const {
    const std::uint32_t wanted = toPixel(colour);
    std::optional<RECT> bounds;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (pixels_[static_cast<size_t>(y) * width_ + x] != wanted) continue;
            if (!bounds) {
                // Right and bottom are exclusive: a single match at (3, 7) gives {3, 7, 4, 8}; no
                // match leaves the optional empty.
                bounds = RECT{x, y, x + 1, y + 1};
            } else {
                bounds->left = std::min<LONG>(bounds->left, x);
                bounds->top = std::min<LONG>(bounds->top, y);
                bounds->right = std::max<LONG>(bounds->right, x + 1);
                bounds->bottom = std::max<LONG>(bounds->bottom, y + 1);
            }
        }
    }
    return bounds;
}

std::vector<std::uint32_t> Capture::region(const RECT& within) const {
    std::vector<std::uint32_t> pixels;
    // Unlike count, a rectangle that reaches outside the capture is not clipped but refused as a
    // whole.
    if (within.left < 0 || within.top < 0 || within.right > width_ || within.bottom > height_) return pixels;
    for (int y = within.top; y < within.bottom; ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
        pixels.insert(pixels.end(), row + within.left, row + within.right);
    }
    return pixels;
}

bool Capture::saveBmp(const std::wstring& path) const {
    if (empty()) return false;
    const BITMAPINFOHEADER header = topDownHeader(width_, height_);
    // BMP rows are padded to 4 bytes, which 32-bit pixels already are, so the buffer is written as
    // it stands.
    const DWORD pixelBytes = static_cast<DWORD>(pixels_.size() * sizeof(std::uint32_t));
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels follow the two headers directly, with no colour table for 32-bit BI_RGB.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + pixelBytes;

    // The file is closed when out leaves scope; a failed write returns false but leaves the partly
    // written file behind.
    const std::unique_ptr<FILE, decltype(&std::fclose)> out(_wfopen(path.c_str(), L"wb"), &std::fclose);
    if (!out) return false;
    return std::fwrite(&file, sizeof file, 1, out.get()) == 1 &&
           std::fwrite(&header, sizeof header, 1, out.get()) == 1 &&
           std::fwrite(pixels_.data(), pixelBytes, 1, out.get()) == 1;
}

std::wstring artifactPath(const std::wstring& suffix) {
    const std::wstring& directory = paths().artifactsDir;
    // Create every missing level; failures show up when the file is written.
    for (size_t at = directory.find(L'\\', 3);; at = directory.find(L'\\', at + 1)) {
        CreateDirectoryW(directory.substr(0, at).c_str(), nullptr);
        if (at == std::wstring::npos) break;
    }
    std::wstring name;
    // Outside a running test the name stays empty. Parameterised suite and test names contain '/',
    // which is turned into '_' so it does not act as a path separator.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        for (const char* part : {test->test_suite_name(), ".", test->name()}) {
            for (const char* c = part; *c != '\0'; ++c) name += (*c == '/' ? L'_' : static_cast<wchar_t>(*c));
        }
    }
    return directory + L"\\" + name + L"-" + suffix;
}

}  // namespace e2e
