// The game played with the keys: the number keys 1 to 7 drop a disc into
// their column, Left and Right move the cursor disc from column to column,
// and Down and Enter drop where it stands. The test plays the library's input
// thread (it sets the input globals and calls the callbacks) between frames of
// the real turn flow, with the real worker thread.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <vector>

#include "Draw.h"
#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"

namespace {

// Every key code of the library and what it does here: the column a drop key
// names (dropAtCursor for the cursor's column), the cursor's step, B and R.
TEST(KeyMap, EveryKeyCodeDropsMovesOrDoesNothing) {
    struct Use {
        int drop = -1;
        int step = 0;
        bool read = false;  // B reads the board out
        bool again = false; // R says the latest line again
    };
    Use uses[KEY_MAX];
    for (int column = 0; column < 7; column++) {
        uses[KEY_1 + column].drop = column;
        uses[KEY_1_PAD + column].drop = column;
    }
    uses[KEY_DOWN].drop = dropAtCursor;
    uses[KEY_ENTER].drop = dropAtCursor;
    uses[KEY_ENTER_PAD].drop = dropAtCursor;
    uses[KEY_LEFT].step = -1;
    uses[KEY_RIGHT].step = 1;
    uses[KEY_B].read = true;
    uses[KEY_R].again = true;

    ResetShell();
    for (int code = 0; code < KEY_MAX; code++) {
        LatchKey(code);
        LatchKey(code | 0x80);
        EXPECT_EQ(TakeDropKey(), uses[code].drop) << "key code " << code;
        EXPECT_EQ(TakeCursorStep(), uses[code].step) << "key code " << code;
        EXPECT_EQ(TakeReadPress(), uses[code].read) << "key code " << code;
        EXPECT_EQ(TakeSayAgainPress(), uses[code].again) << "key code " << code;
        TakeSpacePress();
        TakeEscPress();
    }
}
// The table names each digit row from its 1: the library numbers 1 to 7 of a
// row one after the other, and 0 and 8 lie outside them.
static_assert(KEY_7 == KEY_1 + 6 && KEY_0 < KEY_1 && KEY_8 == KEY_7 + 1,
              "the main row's 1 to 7 are consecutive codes");
static_assert(KEY_7_PAD == KEY_1_PAD + 6 && KEY_0_PAD < KEY_1_PAD && KEY_8_PAD == KEY_7_PAD + 1,
              "the keypad's 1 to 7 are consecutive codes");

// Between two frames: the first drop key counts and the others are gone with
// it; Left and Right cancel out; a held key's repeats are no new presses, not
// even after another key that does the same has come up.
TEST(KeyLatch, OneDropAndOneStepBetweenTwoFrames) {
    ResetShell();
    LatchKey(KEY_3);
    LatchKey(KEY_ENTER);
    LatchKey(KEY_6_PAD);
    EXPECT_EQ(TakeDropKey(), 2);
    EXPECT_EQ(TakeDropKey(), -1);
    for (int code : {KEY_3, KEY_ENTER, KEY_6_PAD})
        LatchKey(code | 0x80);

    LatchKey(KEY_LEFT);
    LatchKey(KEY_RIGHT);
    EXPECT_EQ(TakeCursorStep(), 0);
    LatchKey(KEY_LEFT | 0x80);
    LatchKey(KEY_RIGHT | 0x80);

    LatchKey(KEY_ENTER);
    EXPECT_EQ(TakeDropKey(), dropAtCursor);
    LatchKey(KEY_DOWN);
    EXPECT_EQ(TakeDropKey(), dropAtCursor);
    LatchKey(KEY_DOWN | 0x80);
    LatchKey(KEY_ENTER); // Enter still held: its repeat
    EXPECT_EQ(TakeDropKey(), -1);
    LatchKey(KEY_ENTER | 0x80);
    LatchKey(KEY_ENTER);
    EXPECT_EQ(TakeDropKey(), dropAtCursor);
}

enum Kind {
    PointerTo, // the pointer moves to (x, y)
    KeyDown,   // also a held key's repeat
    KeyUp,
    LeftDown,
    LeftUp,
    Frame, // a frame's turn flow; the computer runs as it likes
    Held,  // a frame while the computer cannot finish (the test holds the board's lock)
    Done,  // a frame after the computer has finished
};

struct Step {
    Kind kind;
    int code = 0;
    int x = 0;
    int y = 0;
};

Step Pointer(int x, int y = 300) {
    return {PointerTo, 0, x, y};
}
Step Down(int code) {
    return {KeyDown, code};
}
Step Up(int code) {
    return {KeyUp, code};
}

const Step frame{Frame}, held{Held}, done{Done};

// Where the bursts are thrown: the disc's cell, or the top cell of its column.
Point AtCell(int column, int row) {
    return Point{Middle(column), 480 - 80 * row - 40};
}
Point AtTop(int column) {
    return AtCell(column, 5);
}

struct Case {
    const char* name;
    const char* moves; // the start: columns played from an empty board
    int gameoverBefore;
    std::vector<Step> steps; // the pointer starts at (0, 0)
    const char* columns;     // the board afterwards, bottom-up per column
    int player;              // side to move afterwards
    int gameover;
    int last;                  // last afterwards (it starts at 0)
    std::vector<Point> bursts; // where each burst was thrown, in order
    Point cursor;              // where the cursor disc stands afterwards
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// Press and release.
std::vector<Step> Tap(int code) {
    return {Down(code), Up(code)};
}
std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const std::vector<Step>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
std::vector<Step> One(Step step) {
    return {step};
}

const Point origin{0, 0};

const Case cases[] = {
    {"ColumnKeyTappedBetweenFramesDropsRedAndComputerAnswers",
     "",
     0,
     Steps({Tap(KEY_4), One(frame), One(done)}),
     ". . . R B . .",
     1,
     0,
     3,
     {AtCell(3, 0)},
     origin},
    {"ColumnKeyWhileThinkingOnlyBurstsAtTheTopAndIsNotKept",
     "",
     0,
     Steps({Tap(KEY_2), One(held), Tap(KEY_6), One(held), One(done), One(frame)}),
     ". R . B . . .",
     1,
     0,
     1,
     {AtCell(1, 0), AtTop(5)},
     origin},
    {"ColumnKeyOnFullColumnOnlyBurstsAndSpaceTakesItsTopDisc",
     "6 6 6 6 6 6",
     0,
     Steps({Tap(KEY_7), One(frame), Tap(KEY_SPACE), One(frame)}),
     ". . . . . . RBRBR",
     -1,
     0,
     6,
     {AtTop(6)},
     origin},
    {"ColumnKeyOnGameOverStartsANewGameAndDropsNothing",
     "0 6 1 6 2 5 3",
     1,
     Steps({Tap(KEY_5), One(frame)}),
     ". . . . . . .",
     1,
     0,
     0,
     {AtTop(4)},
     origin},
    {"HeldKeyDropsOneDiscHoweverLongItRepeats",
     "",
     0,
     Steps({One(Down(KEY_3)), One(frame), One(done), One(Down(KEY_3)), One(frame), One(frame),
            One(Down(KEY_3)), One(Down(KEY_3)), One(frame), One(Up(KEY_3)), One(frame)}),
     ". . R B . . .",
     1,
     0,
     2,
     {AtCell(2, 0)},
     origin},
    {"TwoColumnKeysBetweenTwoFramesDropOneDiscTheFirst",
     "",
     0,
     Steps({Tap(KEY_3), Tap(KEY_6), One(frame), One(done), One(frame)}),
     ". . R B . . .",
     1,
     0,
     2,
     {AtCell(2, 0)},
     origin},
    {"ClickAndKeyBetweenTwoFramesDropOneDiscTheClicks",
     "",
     0,
     Steps({One(Pointer(Middle(2))), One(Step{LeftDown}), One(Step{LeftUp}), Tap(KEY_6), One(frame),
            One(done), One(frame)}),
     ". . R B . . .",
     1,
     0,
     2,
     {Point{Middle(2), 300}},
     Point{Middle(2), 300}},
    {"LeftStopsAtColumn0AndDownDropsThere",
     "",
     0,
     Steps({One(Pointer(Middle(0))), Tap(KEY_LEFT), One(frame), Tap(KEY_LEFT), One(frame),
            Tap(KEY_DOWN), One(frame), One(done)}),
     "R . . B . . .",
     1,
     0,
     0,
     {AtCell(0, 0)},
     AtTop(0)},
    {"RightStopsAtColumn6AndEnterDropsThere",
     "",
     0,
     Steps({One(Pointer(Middle(6))), Tap(KEY_RIGHT), One(frame), Tap(KEY_ENTER), One(frame),
            One(done)}),
     ". . . B . . R",
     1,
     0,
     6,
     {AtCell(6, 0)},
     AtTop(6)},
    {"FirstArrowStartsFromTheColumnUnderThePointer",
     "",
     0,
     Steps({One(Pointer(Middle(2))), Tap(KEY_RIGHT), One(frame), Tap(KEY_RIGHT), One(frame),
            Tap(KEY_ENTER_PAD), One(frame), One(done)}),
     ". . . B R . .",
     1,
     0,
     4,
     {AtCell(4, 0)},
     AtTop(4)},
    {"ArrowsThenEnterInOneFrameDropWhereTheArrowsPoint",
     "",
     0,
     Steps({One(Pointer(Middle(3))), Tap(KEY_RIGHT), Tap(KEY_ENTER), One(frame), One(done)}),
     ". . . B R . .",
     1,
     0,
     4,
     {AtCell(4, 0)},
     AtTop(4)},
    {"HeldArrowMovesOneColumn",
     "",
     0,
     Steps({One(Pointer(Middle(3))), One(Down(KEY_RIGHT)), One(frame), One(Down(KEY_RIGHT)),
            One(frame), One(Down(KEY_RIGHT)), One(frame), One(Up(KEY_RIGHT)), One(frame)}),
     ". . . . . . .",
     1,
     0,
     0,
     {},
     AtTop(4)},
    {"MouseMotionAfterAnArrowTakesTheCursorBack",
     "",
     0,
     Steps({One(Pointer(Middle(2))), Tap(KEY_LEFT), One(frame), One(Pointer(Middle(5), 250)),
            One(frame), Tap(KEY_DOWN), One(frame), One(done)}),
     ". . . B . R .",
     1,
     0,
     5,
     {AtCell(5, 0)},
     Point{Middle(5), 250}},
    {"ArrowAfterMouseMotionStartsFromThePointerAgain",
     "",
     0,
     Steps({One(Pointer(Middle(2))), Tap(KEY_LEFT), One(frame), One(Pointer(Middle(5))),
            Tap(KEY_RIGHT), One(frame)}),
     ". . . . . . .",
     1,
     0,
     0,
     {},
     AtTop(6)},
    {"ArrowsMoveTheCursorWhileTheComputerThinks",
     "",
     0,
     Steps({One(Pointer(Middle(3))), Tap(KEY_4), One(held), Tap(KEY_LEFT), One(held), Tap(KEY_DOWN),
            One(held), One(done)}),
     ". . . R B . .",
     1,
     0,
     3,
     {AtCell(3, 0), AtTop(2)},
     AtTop(2)},
};

class KeyFlow : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ResetShell(); }
    void TearDown() override {
        ASSERT_TRUE(WaitForComputer());
        delete game;
        key[KEY_SPACE] = 0;
    }
    Kandrel* game = new Kandrel;
    int mouse = 1;
    int last = 0;
};

// The library changes its globals first and then calls the callback with what changed.
void Input(const Step& step) {
    switch (step.kind) {
    case PointerTo:
        mouse_x = step.x;
        mouse_y = step.y;
        LatchMouse(MOUSE_FLAG_MOVE);
        break;
    case KeyDown:
        key[step.code] = 1;
        LatchKey(step.code);
        break;
    case KeyUp:
        key[step.code] = 0;
        LatchKey(step.code | 0x80);
        break;
    case LeftDown:
        mouse_b = 1;
        LatchMouse(MOUSE_FLAG_LEFT_DOWN);
        break;
    case LeftUp:
        mouse_b = 0;
        LatchMouse(MOUSE_FLAG_LEFT_UP);
        break;
    default:
        break;
    }
}

TEST_P(KeyFlow, DoesWhatTheKeysAsk) {
    const Case& c = GetParam();
    Play(game, c.moves);
    gameover = c.gameoverBefore;
    std::unique_lock<std::mutex> computer(boardLock, std::defer_lock);
    for (const Step& step : c.steps) {
        if (step.kind == Frame || step.kind == Held || step.kind == Done) {
            ASSERT_TRUE(ComputerBeforeFrame(computer, step.kind == Held, step.kind == Done));
            TurnFlow(game, mouse, last);
        } else {
            Input(step);
        }
    }
    ASSERT_TRUE(ComputerBeforeFrame(computer, false, true));

    EXPECT_EQ(Columns(game), c.columns);
    EXPECT_EQ(game->player, c.player);
    EXPECT_EQ(gameover, c.gameover);
    EXPECT_EQ(last, c.last);
    // A burst is 100 particles, all where it was thrown: nothing has moved them yet.
    ASSERT_EQ(PList.size(), 100 * c.bursts.size());
    auto particle = PList.begin();
    for (const Point& at : c.bursts) {
        EXPECT_EQ((*particle)->x, at.x);
        EXPECT_EQ((*particle)->y, at.y);
        std::advance(particle, 100);
    }
    Point cursor = CursorAt();
    EXPECT_EQ(cursor.x, c.cursor.x);
    EXPECT_EQ(cursor.y, c.cursor.y);
}

INSTANTIATE_TEST_SUITE_P(Game, KeyFlow, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The frame draws the cursor disc where the arrows put it, and at the pointer
// again once the pointer has moved.
TEST(KeyCursorDrawing, DiscOnTheTopCellUntilThePointerMoves) {
    ResetShell();
    Kandrel game;
    BITMAP* dest = create_bitmap(560, 480);
    BITMAP* temp = create_bitmap(560, 480);
    auto red = [&](int x, int y) { return getpixel(dest, x, y) == makecol(255, 0, 0); };
    mouse_x = 440;
    mouse_y = 120;
    StepCursor(-1);
    DrawFrame(dest, &game, temp, 0.016);
    EXPECT_TRUE(red(Middle(4), 40) && red(Middle(4) + 15, 40) && red(Middle(4), 55));
    EXPECT_FALSE(red(440, 120));

    mouse_y = 121;
    DrawFrame(dest, &game, temp, 0.016);
    EXPECT_TRUE(red(440, 121));
    EXPECT_FALSE(red(Middle(4), 40));
    destroy_bitmap(dest);
    destroy_bitmap(temp);
}

} // namespace
