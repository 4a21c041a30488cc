// The real game on a desktop that shows its programs enlarged: the session
// loads Xft.dpi into the X resource database (xrdb), and the game opens its
// window that many times larger, shows every pixel of its picture as a square
// of whole screen pixels, and reads the pointer in its own pixels.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"
#include "WindowTest.h"

namespace {

const Rgb black = {0, 0, 0};

// The window's size for each desktop set-up, and the game still plays its
// first frame and ends on Esc.
TEST(DesktopScale, WindowSizeFollowsXftDpiAndFitsTheScreen) {
    struct Case {
        const char* what;
        ScreenSetup screen;
        int w, h;
    } cases[] = {
        {"no Xft.dpi", {1280, 1024, "", 0, 0}, 560, 480},
        {"Xft.dpi 96", {1280, 1024, "Xft.dpi: 96", 0, 0}, 560, 480},
        {"Xft.dpi 288 where 3 does not fit", {1280, 1024, "Xft.dpi: 288", 0, 0}, 1120, 960},
        {"Xft.dpi 288 where 3 fits", {1800, 1500, "Xft.dpi: 288", 0, 0}, 1680, 1440},
        {"Xft.dpi 192 in a work area too small for 2",
         {1920, 1080, "Xft.dpi: 192", 1000, 700},
         560,
         480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameWindow w;
        std::string why;
        ASSERT_TRUE(w.StartServer(&why, c.screen)) << why;
        ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
        Shot s = w.Grab();
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
        w.TapKey(XK_Escape);
        ExpectCleanExit(w);
    }
}

class TwiceAsLarge : public ::testing::Test {
  protected:
    GameWindow w;
    const int k = 2;

    void SetUp() override {
        std::string why;
        ScreenSetup screen;
        screen.width = 1280;
        screen.height = 1024;
        screen.resources = "Xft.dpi: 192";
        ASSERT_TRUE(w.StartServer(&why, screen)) << why;
        ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
        ASSERT_TRUE(AlignPointer(w, 1279, 1023)) << "the cursor disc does not follow the pointer";
        ParkTopRight();
    }

    // The pointer on the window's top right pixel: game pixel (559, 0), where
    // the readings of the picture expect it.
    void ParkTopRight() {
        w.MoveTo(560 * k - 1, 0);
        PauseMs(30);
    }

    // What the game's own picture shows; false while the window is not an
    // exact enlargement of a readable picture.
    bool ReadGame(const Shot& s, Seen* seen) {
        Shot small;
        return Reduce(s, k, &small) && ReadSeen(small, seen);
    }
};

bool IsGridColumn(int gameX) {
    return gameX % 80 == 0 || gameX % 80 == 79;
}

TEST_F(TwiceAsLarge, GridDiscClickCursorAndEscAllInScreenPixels) {
    Shot s = w.Grab();
    ASSERT_EQ(s.w, 1120);
    ASSERT_EQ(s.h, 960);

    // The grid's lines, two screen pixels for each of the game's: along a
    // screen row through the cells and a screen column, every pixel is white
    // exactly where the game's grid is.
    const int row = 300, column = 300; // game pixel 150: no line, no disc, no pointer
    int wrongRow = -1, wrongColumn = -1;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& shot) {
            wrongRow = wrongColumn = 0;
            for (int x = 0; x < shot.w; x++)
                wrongRow += shot.Is(x, row, white) != IsGridColumn(x / k);
            for (int y = 0; y < shot.h; y++)
                wrongColumn += shot.Is(column, y, white) != IsGridColumn(y / k);
            return wrongRow == 0 && wrongColumn == 0;
        },
        5))
        << wrongRow << " pixels of row " << row << " and " << wrongColumn << " of column " << column
        << " are not the grid's";

    // A click at screen pixel (600, 600) is game pixel (300, 300): column 3.
    w.Click(600, 600);
    ParkTopRight();
    Seen after;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& shot) {
            return ReadGame(shot, &after) && !after.over && after.toMove == Cell::Red &&
                   after.board.Count(Cell::Red) == 1 && after.board.Count(Cell::Blue) == 1;
        },
        answerSeconds))
        << "no enlarged picture with the click and the answer:" << after.board.Describe();
    EXPECT_EQ(after.board.cell[3][0], Cell::Red) << after.board.Describe();

    // Red's disc in screen pixels: its centre (280, 440) and radius 32 doubled.
    struct Point {
        int x, y;
        Rgb colour;
    } disc[] = {{560, 880, red},   {496, 880, red},   {625, 880, red},
                {560, 816, red},   {560, 945, red},   {495, 880, black},
                {626, 880, black}, {560, 815, black}, {560, 946, black}};
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& shot) {
            for (const Point& p : disc)
                if (!shot.Is(p.x, p.y, p.colour))
                    return false;
            return true;
        },
        5))
        << "red's disc is not at twice its place";

    // The cursor disc under the pointer: a disc of radius 32 screen pixels.
    const int px = 700, py = 500;
    w.MoveTo(px, py);
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& shot) {
            return CursorSide(shot, px, py) == Cell::Red &&
                   CursorSide(shot, px - 30, py) == Cell::Red &&
                   CursorSide(shot, px + 30, py) == Cell::Red &&
                   CursorSide(shot, px, py - 30) == Cell::Red &&
                   CursorSide(shot, px, py + 30) == Cell::Red;
        },
        5))
        << "no red cursor disc under the pointer at " << px << ", " << py;

    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
}

} // namespace
