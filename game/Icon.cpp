// The icon of kandrel.svg, drawn at any size. The SVG's picture is 128 units
// wide; every length here is in those units and scaled to the bitmap's size.
#include "Icon.h"

#include <algorithm>
#include <cmath>

namespace {

const double units = 128; // the SVG's width and height

struct Scale {
    double s;
    int At(double u) const { return int(std::lround(u * s)); }
    // Thin lines stay one pixel wide on small icons.
    int Width(double u) const { return std::max(1, At(u)); }
};

// The black square with rounded corners (x and y 2..126, corner radius 14).
void DrawBackground(BITMAP* icon, const Scale& k) {
    int lo = k.At(2), hi = k.At(126) - 1, r = k.At(14);
    int black = makecol(0, 0, 0);
    rectfill(icon, lo + r, lo, hi - r, hi, black);
    rectfill(icon, lo, lo + r, hi, hi - r, black);
    for (int cx : {lo + r, hi - r})
        for (int cy : {lo + r, hi - r})
            circlefill(icon, cx, cy, r, black);
}

// A white line of the grid, `width` pixels thick, centred on u.
void DrawLine(BITMAP* icon, const Scale& k, double u, bool vertical) {
    int width = k.Width(2), at = k.At(u) - width / 2;
    int from = k.At(8) - width / 2, to = k.At(120) + (width - 1) / 2;
    int white = makecol(255, 255, 255);
    if (vertical)
        rectfill(icon, at, from, at + width - 1, to, white);
    else
        rectfill(icon, from, at, to, at + width - 1, white);
}

} // namespace

int IconClear() {
    return makecol(255, 0, 255);
}

BITMAP* MakeIcon(int size) {
    BITMAP* icon = create_bitmap(size, size);
    if (!icon)
        return nullptr;
    Scale k{size / units};
    clear_to_color(icon, IconClear());
    DrawBackground(icon, k);
    // The board's border and its inner lines, both ways.
    for (double u : {8.0, 36.0, 64.0, 92.0, 120.0}) {
        DrawLine(icon, k, u, true);
        DrawLine(icon, k, u, false);
    }
    int r = std::max(1, k.At(11.5));
    circlefill(icon, k.At(50), k.At(106), r, makecol(255, 0, 0));
    circlefill(icon, k.At(78), k.At(106), r, makecol(0, 0, 255));
    return icon;
}
