// The GDI objects of the simulated machine, shared by the object and the
// device-context files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/sim/sim_state.h"

namespace sim::detail {

enum class GdiKind { Brush, Font, Bitmap, Region };

struct GdiRecord {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;        // never deleted, never counted
    bool windowOwned = false;  // a region given to a window
    int selections = 0;        // device contexts it is selected into
    plat::Color color = 0;     // brush
    plat::FontSpec font;       // font
    // bitmap
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDownDib32 = false;
    bool monochrome = false;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top-down; 0 or 0x00FFFFFF when monochrome
    std::vector<TextOp> texts;
    RegionShape region;  // region
};

// The record of a GDI object not yet deleted; a deleted or foreign handle is
// misuse, reported with `use`.
GdiRecord& liveGdiObject(plat::GdiObject object, const char* use);

struct StockObjects {
    plat::GdiObject font = nullptr;
    plat::GdiObject bitmap = nullptr;
    plat::GdiObject brush = nullptr;
};
// What a fresh device context has selected.
const StockObjects& stockObjects();

// Memory and screen DCs not yet deleted or released.
int liveDcCount();

}  // namespace sim::detail
