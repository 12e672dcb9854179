// The tray icon drawn through the real GDI: its pixels and its cost in GDI
// objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presentation/tray_icon.h"

namespace {

constexpr int kSize = 32;

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(std::uint32_t pixel) {  // DIB pixels are 0x00RRGGBB
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
}

// The colour image of the icon as 32 x 32 top-down pixels. The bitmaps that
// GetIconInfo hands out are copies owned by the caller and deleted here.
std::vector<std::uint32_t> iconPixels(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    std::vector<std::uint32_t> pixels(kSize * kSize, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kSize;
    bi.bmiHeader.biHeight = -kSize;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows = info.hbmColor ? GetDIBits(screen, info.hbmColor, 0, kSize, pixels.data(), &bi, DIB_RGB_COLORS) : 0;
    ReleaseDC(nullptr, screen);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (rows != kSize) return {};
    return pixels;
}

struct IconCase {
    double temperature;
    Rgb background;
};

class TrayIconPixels : public ::testing::TestWithParam<IconCase> {};

TEST_P(TrayIconPixels, BackgroundColourAndWhiteDigits) {
    const IconCase c = GetParam();
    plat::UniqueIcon icon = makeTempIcon(c.temperature);
    ASSERT_TRUE(icon);
    const std::vector<std::uint32_t> pixels = iconPixels(reinterpret_cast<HICON>(icon.get()));
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize));

    for (const auto& [x, y] : {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}}) {
        SCOPED_TRACE(::testing::Message() << "corner " << x << "," << y);
        const Rgb p = rgbOf(pixels[y * kSize + x]);
        EXPECT_EQ(p.r, c.background.r);
        EXPECT_EQ(p.g, c.background.g);
        EXPECT_EQ(p.b, c.background.b);
    }

    // White text over the background: anti-aliasing may blend, but no
    // channel ever falls below the background's, and the strokes themselves
    // reach (near) white in the middle of the square.
    int whitePixels = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = rgbOf(pixels[y * kSize + x]);
            ASSERT_GE(p.r, c.background.r - 2) << x << "," << y;
            ASSERT_GE(p.g, c.background.g - 2) << x << "," << y;
            ASSERT_GE(p.b, c.background.b - 2) << x << "," << y;
            const bool inMiddle = x >= 2 && x < kSize - 2 && y >= 6 && y < kSize - 6;
            if (inMiddle && p.r >= 225 && p.g >= 225 && p.b >= 225) ++whitePixels;
        }
    }
    EXPECT_GE(whitePixels, 4);
}

INSTANTIATE_TEST_SUITE_P(WarningBands, TrayIconPixels,
                         ::testing::Values(IconCase{84.6, {196, 110, 20}}, IconCase{85.0, {176, 42, 42}},
                                           IconCase{-999.0, {28, 30, 38}}));

// The GDI objects the process holds. GetGuiResources where the platform
// counts them; Wine's answers 0, but Wine takes a handle given by its table
// index alone (upper word 0), so there the live objects can be counted by
// asking the type of every index.
DWORD liveGdiObjects() {
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0) return counted;
    DWORD live = 0;
    for (ULONG_PTR index = 1; index < 0x10000; ++index) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
    }
    return live;
}

TEST(TrayIconResources, ThousandIconsLeaveNoGdiObjectBehind) {
    makeTempIcon(50.0).reset();  // warm-up: first use of the font and the DCs
    const DWORD before = liveGdiObjects();
    {
        // The count must see objects come and go, or it proves nothing.
        std::vector<plat::UniqueBrush> probes;
        for (int i = 0; i < 10; ++i) probes.push_back(plat::createSolidBrush(0x102030u + i));
        if (liveGdiObjects() != before + 10) GTEST_SKIP() << "this platform offers no count of GDI objects";
    }
    ASSERT_EQ(liveGdiObjects(), before);
    for (int i = 0; i < 1000; ++i) {
        plat::UniqueIcon icon = makeTempIcon(i % 3 == 0 ? -999.0 : 20.0 + (i % 100));
        ASSERT_TRUE(icon);
    }
    EXPECT_EQ(liveGdiObjects(), before);
}

}  // namespace
