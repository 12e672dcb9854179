#include "presentation/tray_icon.h"

#include "platform/gdi.h"
#include "presentation/colors.h"
#include "presentation/text.h"

namespace {

constexpr std::int32_t kIconSize = 32;
constexpr plat::Rect kIconRect{0, 0, kIconSize, kIconSize};

plat::FontSpec iconFont() { return plat::FontSpec{L"Segoe UI", 19, win::kFwBold, win::kDefaultCharset}; }

}  // namespace

// Drawn afresh on every call. The scopes below release the drawing objects in
// the reverse order of their creation (font deselected and deleted, bitmap
// deselected, memory DC deleted) before the mask and the icon are made, and
// the only object that outlives the call is the returned icon.
plat::UniqueIcon makeTempIcon(double t) {
    const plat::ScreenDc screen = plat::getScreenDc();
    plat::UniqueBitmap colorImage = plat::createTopDownDib32(screen.get(), kIconSize, kIconSize);
    {
        const plat::MemoryDc memory = plat::createMemoryDc(screen.get());
        plat::SelectedObject bitmapSelection(memory.get(), colorImage.get());
        {
            // iconBackColor is the dark slate for a missing reading too.
            plat::UniqueBrush brush = plat::createSolidBrush(iconBackColor(t));
            plat::fillRect(memory.get(), kIconRect, brush.get());
        }
        {
            plat::UniqueFont font = plat::createFont(iconFont());
            plat::SelectedObject fontSelection(memory.get(), font.get());
            plat::setTransparentBackground(memory.get());
            plat::setTextColor(memory.get(), kColorIconDigits);
            plat::drawText(memory.get(), tempStr(t), kIconRect, win::kDtSingleLine | win::kDtVCenter | win::kDtCenter);
        }
    }
    plat::UniqueBitmap mask = plat::createMonochromeBitmap(kIconSize, kIconSize);
    plat::UniqueIcon icon = plat::createIcon(mask.get(), colorImage.get());
    // The icon holds its own copies of both bitmaps.
    colorImage.reset();
    mask.reset();
    return icon;
}
