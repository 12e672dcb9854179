#include "presentation/colors.h"

#include "sensors/readings.h"

// Both palettes compare the unrounded value, so 84.6 (shown as "85") is still
// in the 75 to 85 band.
plat::Color tempColor(double t) {
    if (!validTemp(t)) return kColorNoReadingText;
    if (t >= kHotFrom) return kColorHotText;
    if (t >= kWarmFrom) return kColorWarmText;
    return kColorCoolText;
}

// A cool reading and a missing one share the dark background; only the
// digits tell them apart.
plat::Color iconBackColor(double t) {
    if (!validTemp(t)) return kColorIconSlate;
    if (t >= kHotFrom) return kColorIconHot;
    if (t >= kWarmFrom) return kColorIconWarm;
    return kColorIconSlate;
}
