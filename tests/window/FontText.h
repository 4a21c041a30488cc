// Text drawn by the game's graphics library with its built-in font, rendered
// here into a memory bitmap (no display needed) so that the window's pixels can
// be compared with it. Kept apart because allegro.h and Xlib.h do not mix.
#pragma once

#include <string>
#include <vector>

struct TextMask {
    int w = 0;
    int h = 0;
    std::vector<bool> on; // the pixels the text sets, row after row
    bool At(int x, int y) const { return on[size_t(y) * size_t(w) + size_t(x)]; }
};

TextMask RenderText(const std::string& text);
