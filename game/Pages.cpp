// The two pages, the picture above them, and the flip between the pages.
#include "Pages.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Clock.h"
#include "Geometry.h"
#include "Pace.h"

BITMAP* page[2] = {nullptr, nullptr};
int ipage = 0;
BITMAP* picture = nullptr;
bool memoryPages = false;

namespace {

// The real flip: a video page is shown as it is, a memory page is copied to
// the screen.
void FlipToScreen(BITMAP* shown) {
    if (memoryPages)
        blit(shown, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    else
        show_video_bitmap(shown);
}

// What each page shows, in the picture's own pixels. From one frame to the
// next most of the picture stays the same (the grid, the discs); mostly the
// sparks, the "Fps" text and the cursor disc change. A row that its page
// already shows is left as it is, which spares most of the enlargement's
// writes into a page four or more times the picture's size.
struct ShownPage {
    const BITMAP* page = nullptr; // the page described; null: nothing known
    std::vector<uint32_t> pixels;
};
ShownPage shownPages[2];

// Writes every pixel of `from` twice in a row into `to`. Scale 2, the usual
// one, has a loop of its own, with 16-byte loads and stores where the
// machine has them: on a row in the cache, a ninth of the general loop's time.
typedef uint32_t FourPixels __attribute__((vector_size(16), aligned(4), may_alias));

void RepeatPixelsTwice(const uint32_t* from, int width, uint32_t* to) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        FourPixels four = *reinterpret_cast<const FourPixels*>(from + x);
        *reinterpret_cast<FourPixels*>(to + 2 * x) =
            __builtin_shufflevector(four, four, 0, 0, 1, 1);
        *reinterpret_cast<FourPixels*>(to + 2 * x + 4) =
            __builtin_shufflevector(four, four, 2, 2, 3, 3);
    }
    for (; x < width; x++)
        to[2 * x] = to[2 * x + 1] = from[x];
}

// Writes every pixel of `from` k times in a row into `to`.
void RepeatPixels(const uint32_t* from, int width, int k, uint32_t* to) {
    for (int x = 0; x < width; x++)
        for (int i = 0; i < k; i++)
            to[k * x + i] = from[x];
}

} // namespace

void (*FlipHook)(BITMAP* shown) = FlipToScreen;

// Two video pages where the driver has room for them; otherwise two memory
// pages that FlipToScreen copies to the screen. A single video page will not
// do: on X11 it is the visible screen itself, and frames would show half drawn.
bool MakePages() {
    page[0] = create_video_bitmap(SCREEN_W, SCREEN_H);
    page[1] = page[0] ? create_video_bitmap(SCREEN_W, SCREEN_H) : nullptr;
    memoryPages = page[1] == nullptr;
    if (memoryPages) {
        DestroyPages();
        page[0] = create_bitmap(SCREEN_W, SCREEN_H);
        page[1] = create_bitmap(SCREEN_W, SCREEN_H);
    }
    if (!page[0] || !page[1])
        return false;
    clear_bitmap(page[0]);
    clear_bitmap(page[1]);
    // The first frame draws into page 0, so page 1 is the one on screen.
    if (!memoryPages)
        show_video_bitmap(page[1]);
    return true;
}

void DestroyPages() {
    ForgetShownPages();
    for (BITMAP*& p : page) {
        if (p)
            destroy_bitmap(p);
        p = nullptr;
    }
}

// At scale 1 the frame is drawn straight into its page, and there is no picture.
bool MakePicture() {
    if (scale == 1)
        return true;
    picture = create_bitmap(pictureWidth, pictureHeight);
    return picture != nullptr;
}

void DestroyPicture() {
    if (picture)
        destroy_bitmap(picture);
    picture = nullptr;
}

BITMAP* FrameBitmap() {
    return scale == 1 ? page[ipage] : picture;
}

void EnlargeFrame() {
    if (scale == 1)
        return;
    BITMAP* dest = page[ipage];
    const int width = picture->w;
    assert(dest->w == width * scale && dest->h == picture->h * scale);
    assert(bitmap_color_depth(dest) == 32 && bitmap_color_depth(picture) == 32);
    ShownPage& shown = shownPages[ipage];
    const size_t rowBytes = sizeof(uint32_t) * width;
    const bool known = shown.page == dest && shown.pixels.size() == size_t(width) * picture->h;
    if (!known) {
        shown.page = dest;
        shown.pixels.resize(size_t(width) * picture->h); // each row is copied in below
    }
    bmp_select(dest);
    for (int y = 0; y < picture->h; y++) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(picture->line[y]);
        uint32_t* was = &shown.pixels[size_t(y) * width];
        if (known && std::memcmp(from, was, rowBytes) == 0)
            continue;
        std::memcpy(was, from, rowBytes);
        // The X11 driver sends a line of the window's memory on to the X
        // server when the next line is selected: each line is written before
        // the next one is selected.
        uint32_t* row = reinterpret_cast<uint32_t*>(bmp_write_line(dest, y * scale));
        if (scale == 2)
            RepeatPixelsTwice(from, width, row);
        else
            RepeatPixels(from, width, scale, row);
        for (int i = 1; i < scale; i++)
            std::memcpy(reinterpret_cast<void*>(bmp_write_line(dest, y * scale + i)), row,
                        rowBytes * scale);
    }
    bmp_unwrite_line(dest);
}

void ForgetShownPages() {
    for (ShownPage& shown : shownPages)
        shown.page = nullptr;
}

void PaceAndFlip() {
    WaitForRefreshTick();
    long long before = ElapsedMilliseconds();
    FlipHook(page[ipage]);
    flipTimes.Add(ElapsedMilliseconds() - before);
    ipage = 1 - ipage;
}
