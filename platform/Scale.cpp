// The reading of the desktop's Xft.dpi into a whole scale.
#include "Scale.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

const double plainDpi = 96; // 100 %
// Far beyond any desktop's setting (ten times larger); a bigger value is a
// mistake, not a wish for a board ten screens wide.
const double mostDpi = 960;

// The number that text holds, or 0 when it holds anything else. Spaces
// around it are allowed, as the resource files write them.
double PlainNumber(const char* text) {
    if (!text)
        return 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*end)))
        end++;
    if (*end != '\0' || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

int ScaleForDpi(const char* dpi, int width, int height, int areaWidth, int areaHeight) {
    double value = PlainNumber(dpi);
    if (value <= 0 || value > mostDpi)
        return 1;
    int scale = int(std::floor(value / plainDpi + 0.5));
    while (scale > 1 && (width * scale > areaWidth || height * scale > areaHeight))
        scale--;
    return scale < 1 ? 1 : scale;
}
