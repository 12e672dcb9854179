#include <limits>

#include <gtest/gtest.h>

#include "presentation/colors.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct BandCase {
    double t;
    plat::Color text;  // tempColor
    plat::Color icon;  // iconBackColor
};

// Both palettes at the edges of their bands; the unrounded value decides
// (74.9 shows "75" but is still cool, 84.6 shows "85" but is still warm).
const BandCase kBands[] = {
    {-999.0, 0xC8C8C8, 0x261E1C}, {kNaN, 0xC8C8C8, 0x261E1C},  {kInf, 0xC8C8C8, 0x261E1C},
    {-kInf, 0xC8C8C8, 0x261E1C},  {-50.0, 0xC8C8C8, 0x261E1C}, {-49.9, 0xF5EEEB, 0x261E1C},
    {20.0, 0xF5EEEB, 0x261E1C},   {74.9, 0xF5EEEB, 0x261E1C},  {74.999, 0xF5EEEB, 0x261E1C},
    {75.0, 0x64BEFF, 0x146EC4},   {84.6, 0x64BEFF, 0x146EC4},  {84.999, 0x64BEFF, 0x146EC4},
    {85.0, 0x6E78FF, 0x2A2AB0},   {120.0, 0x6E78FF, 0x2A2AB0}, {149.9, 0x6E78FF, 0x2A2AB0},
    {150.0, 0xC8C8C8, 0x261E1C},  {200.0, 0xC8C8C8, 0x261E1C},
};

TEST(TemperatureColours, BothPalettesFollowTheSameBands) {
    for (const BandCase& c : kBands) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(tempColor(c.t), c.text);
        EXPECT_EQ(iconBackColor(c.t), c.icon);
    }
}

}  // namespace
