// The library's font rendered without a display: the system driver "none"
// gives memory bitmaps and text output, which is all that is needed here.
#include "FontText.h"

#include <allegro.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>

namespace {

void StartLibraryOnce() {
    static bool started = false;
    if (started)
        return;
    int failed = install_allegro(SYSTEM_NONE, &errno, atexit);
    assert(failed == 0);
    (void)failed;
    set_color_depth(32);
    started = true;
}

} // namespace

TextMask RenderText(const std::string& text) {
    StartLibraryOnce();
    TextMask mask;
    mask.w = text_length(font, text.c_str());
    mask.h = text_height(font);
    BITMAP* b = create_bitmap(mask.w, mask.h);
    assert(b);
    clear_to_color(b, makecol(0, 0, 0));
    textout_ex(b, font, text.c_str(), 0, 0, makecol(255, 255, 255), -1);
    for (int y = 0; y < mask.h; y++)
        for (int x = 0; x < mask.w; x++)
            mask.on.push_back(getr32(getpixel(b, x, y)) != 0);
    destroy_bitmap(b);
    return mask;
}
