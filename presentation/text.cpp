#include "presentation/text.h"

#include <cmath>

#include "base/format.h"
#include "sensors/readings.h"

std::wstring tempStr(double t) {
    if (!validTemp(t)) return L"--";
    // Formatting the rounded integer, not the double, is what keeps -0.4
    // from showing as "-0".
    return fmt(L"%d", static_cast<int>(std::lround(t)));
}
