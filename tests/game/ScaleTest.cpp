// The game shown enlarged, as on a desktop that shows its programs at twice
// or three times their size: the frame is the ordinary 560 x 480 one with
// every pixel a square of whole screen pixels, and the pointer's screen
// pixels are read back in the game's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Draw.h"
#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"

namespace {

// Puts the shell back to scale 1, with no page, whatever a test did.
class Scaled : public ::testing::Test {
  protected:
    void SetUp() override { ResetShell(); }
    void TearDown() override {
        page[0] = page[1] = nullptr;
        delete game;
        ResetShell();
    }
    Kandrel* game = new Kandrel;
};

// The frame drawn at scale 1 into `dest` with the pointer at (x, y).
void DrawPlainFrame(BITMAP* dest, Kandrel* game, BITMAP* temp, int x, int y) {
    scale = 1;
    page[0] = dest;
    mouse_x = x;
    mouse_y = y;
    DrawFrame(FrameBitmap(), game, temp, 0.016);
    EnlargeFrame();
}

// The frame drawn at scale k into `dest` through `small`, with the pointer on
// the last screen pixel of game pixel (x, y), where a rounding division
// would be one off.
void DrawScaledFrame(BITMAP* dest, BITMAP* small, int k, Kandrel* game, BITMAP* temp, int x,
                     int y) {
    scale = k;
    picture = small;
    page[ipage] = dest;
    mouse_x = x * k + k - 1;
    mouse_y = y * k + k - 1;
    DrawFrame(FrameBitmap(), game, temp, 0.016);
    EnlargeFrame();
}

// How many screen pixels of `big` are not the pixel of `plain` that they enlarge.
int WrongPixels(BITMAP* big, BITMAP* plain, int k) {
    int wrong = 0;
    for (int y = 0; y < big->h; y++)
        for (int x = 0; x < big->w; x++)
            wrong += getpixel(big, x, y) != getpixel(plain, x / k, y / k);
    return wrong;
}

// Each step draws the same frame at scale 1 and at scale k, the pointer on the
// same game pixel (on its last screen pixel at scale k, where a rounding
// division would be one off); the enlarged page must hold every pixel of the
// plain frame as a k x k square, nothing else. A frame writes into its page
// only the rows that the page does not show already. The page holds the frame
// from two frames before, not the last one, and a page it has never written
// into holds nothing known: each step's page must still be exactly the plain
// frame enlarged.
TEST_F(Scaled, EachPageShowsItsFrameWhateverItHeldBefore) {
    struct Step {
        int page;     // 0, 1, or 2 for a third bitmap put in as page 0
        int disc;     // a red disc in column 3 when 1
        int gameover; // the overlay and its message
        int x, y;     // the pointer, in game pixels
    } steps[] = {
        {0, 0, 0, 100, 100}, // nothing known of either page
        {1, 1, 0, 100, 100}, // the disc lands in the frame that page 1 shows
        {0, 1, 0, 100, 100}, // page 0 still holds the frame without it
        {1, 1, 0, 100, 100}, // nothing changed
        {0, 1, 0, 400, 30},  // only the cursor disc moves
        {1, 0, 1, 400, 30},  // taken back, and the result's overlay
        {2, 0, 1, 400, 30},  // another bitmap as page 0: none of it is known
        {1, 0, 0, 0, 479},
        {0, 1, 3, 559, 479}, // another result's message, the pointer on the last pixel
        {1, 1, 0, 441, 119},
        {0, 0, 1, 0, 0},
    };
    // Discs of both colours and a spark that stays put, in every step.
    game->field[2][0] = -1;
    game->field[3][1] = 1;
    new Particle(200, 200, 0.0f, 0.0, 100.0, makecol(0, 255, 0));
    BITMAP* temp = create_bitmap(560, 480);
    clear_to_color(temp, makecol(255, 255, 255));
    BITMAP* plain = create_bitmap(560, 480);
    BITMAP* small = create_bitmap(560, 480);
    for (int k : {2, 3, 4}) {
        BITMAP* pages[3];
        for (BITMAP*& p : pages) {
            p = create_bitmap(560 * k, 480 * k);
            clear_to_color(p, makecol(1, 2, 3));
        }
        ForgetShownPages();
        int i = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(::testing::Message() << "scale " << k << ", step " << i++);
            game->field[3][0] = s.disc;
            gameover = s.gameover;
            ipage = 0;
            DrawPlainFrame(plain, game, temp, s.x, s.y);
            ipage = s.page == 1 ? 1 : 0;
            DrawScaledFrame(pages[s.page], small, k, game, temp, s.x, s.y);
            EXPECT_EQ(WrongPixels(pages[s.page], plain, k), 0);
        }
        for (BITMAP* p : pages)
            destroy_bitmap(p);
    }
    destroy_bitmap(small);
    destroy_bitmap(plain);
    destroy_bitmap(temp);
}

// A page that sends each of its lines on to `sent` when the next line is
// selected, or when the writing ends, as the X11 driver sends the lines of
// the window's memory on to the X server. `sent` is what the window shows.
struct SendingPage {
    BITMAP* page;
    BITMAP* sent;
    int last = -1; // the line selected, not sent yet
    GFX_VTABLE vtable;
};
SendingPage* sending; // the library's hooks take no context of their own

void SendLastLine() {
    if (sending->last >= 0)
        std::memcpy(sending->sent->line[sending->last], sending->page->line[sending->last],
                    sizeof(uint32_t) * size_t(sending->page->w));
}

uintptr_t SelectLine(BITMAP* bmp, int line) {
    if (line != sending->last)
        SendLastLine();
    sending->last = line;
    return reinterpret_cast<uintptr_t>(bmp->line[line]);
}

void EndWriting(BITMAP*) {
    SendLastLine();
    sending->last = -1;
}

// Each line must be written before the next one is selected: a line written
// after that would stay in the page and never reach the window.
TEST_F(Scaled, EveryLineWrittenIsSentOn) {
    BITMAP* temp = create_bitmap(560, 480);
    clear_to_color(temp, makecol(255, 255, 255));
    BITMAP* plain = create_bitmap(560, 480);
    BITMAP* small = create_bitmap(560, 480);
    for (int k : {2, 3}) {
        SCOPED_TRACE(::testing::Message() << "scale " << k);
        SendingPage shown;
        shown.page = create_bitmap(560 * k, 480 * k);
        shown.sent = create_bitmap(560 * k, 480 * k);
        clear_to_color(shown.page, makecol(1, 2, 3));
        clear_to_color(shown.sent, makecol(1, 2, 3));
        shown.vtable = *shown.page->vtable;
        shown.vtable.unwrite_bank = reinterpret_cast<void*>(EndWriting);
        shown.page->vtable = &shown.vtable;
        shown.page->write_bank = reinterpret_cast<void*>(SelectLine);
        sending = &shown;
        ForgetShownPages();
        for (int disc : {0, 1}) { // every line, then the rows that the disc changes
            game->field[3][0] = disc;
            DrawPlainFrame(plain, game, temp, 100, 100);
            DrawScaledFrame(shown.page, small, k, game, temp, 100, 100);
            EXPECT_EQ(WrongPixels(shown.sent, plain, k), 0) << "disc " << disc;
        }
        destroy_bitmap(shown.sent);
        destroy_bitmap(shown.page);
    }
    destroy_bitmap(small);
    destroy_bitmap(plain);
    destroy_bitmap(temp);
}

// A click is read in game pixels, whether the latch took its place or the
// frame reads the pointer itself (the button driven by hand).
TEST_F(Scaled, ClickLandsInTheColumnUnderThePointer) {
    struct Case {
        int k;
        int x, y;   // where the button came up, in screen pixels
        int gx, gy; // the same place in the game's pixels
        int column;
    } cases[] = {
        {1, 300, 300, 300, 300, 3}, // scale 1 reads the pointer as it is
        {2, 600, 600, 300, 300, 3},  {2, 479, 10, 239, 5, 2}, {2, 480, 10, 240, 5, 3},
        {2, 1119, 959, 559, 479, 6}, {3, 1679, 0, 559, 0, 6}, {3, 719, 3, 239, 1, 2},
    };
    for (bool latched : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "scale " << c.k << " at " << c.x << ", " << c.y
                                              << (latched ? " (latched)" : " (by hand)"));
            ResetShell();
            scale = c.k;
            mouse_x = c.x;
            mouse_y = c.y;
            int mouse = 1;
            Point at{-1, -1};
            if (latched) {
                LatchMouse(MOUSE_FLAG_LEFT_DOWN);
                LatchMouse(MOUSE_FLAG_LEFT_UP);
            } else {
                mouse_b = 1;
                EXPECT_FALSE(DetectClick(mouse, at));
                mouse_b = 0;
            }
            ASSERT_TRUE(DetectClick(mouse, at));
            EXPECT_EQ(at.x, c.gx);
            EXPECT_EQ(at.y, c.gy);
            EXPECT_EQ(ColumnAt(at.x), c.column);
            Point pointer = PointerAt();
            EXPECT_EQ(pointer.x, c.gx);
            EXPECT_EQ(pointer.y, c.gy);
        }
    }
}

} // namespace
