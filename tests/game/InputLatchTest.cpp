// Presses that fall wholly between two frames: the library's input callbacks
// latch them, and the next frame acts on them as if it had seen them. Here
// the test plays the library's input thread: it sets the input globals as
// the library does and calls the callbacks, between frames of the real turn
// flow with the real worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"

namespace {

enum Kind {
    PointerTo, // the pointer moves to x
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    SpaceDown,
    SpaceUp,
    Frame, // a frame's turn flow; the computer runs as it likes
    Held,  // a frame while the computer cannot finish (the test holds the board's lock)
    Done,  // a frame after the computer has finished
};

struct Step {
    Kind kind;
    int x = 0;
};

// The library changes its globals first and then calls the callback with what changed.
void Button(int bit, bool down, int flag) {
    mouse_b = down ? mouse_b | bit : mouse_b & ~bit;
    LatchMouse(flag);
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* columns; // the board afterwards, bottom-up per column
    int player;          // side to move afterwards
    int bursts;          // click bursts thrown out
    int spaceWaits;      // polls of the wait for Space to be let go
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// A tap: press and release of the left button between two frames.
const Step pointer3{PointerTo, Middle(3)}, pointer4{PointerTo, Middle(4)};
const Step down{LeftDown}, up{LeftUp}, frame{Frame}, held{Held}, done{Done};
const Step spaceDown{SpaceDown}, spaceUp{SpaceUp};

const Case cases[] = {
    {"TapDropsRedAndComputerAnswers", {pointer3, down, up, frame, done}, ". . . R B . .", 1, 1, 0},
    {"TapPlaysWhereTheButtonCameUp",
     {pointer3, down, {PointerTo, Middle(5)}, up, {PointerTo, Middle(0)}, frame, done},
     ". . . B . R .",
     1,
     1,
     0},
    {"HeldPressSeenByFramesIsOneClick",
     {pointer3, down, frame, frame, up, frame, frame, done},
     ". . . R B . .",
     1,
     1,
     0},
    {"TapWhileThinkingOnlyBurstsAndIsNotKept",
     {pointer3, down, up, held, {PointerTo, Middle(1)}, down, up, held, done, frame},
     ". . . R B . .",
     1,
     2,
     0},
    {"PressedWhileThinkingReleasedAfterIsAClick",
     {pointer3, down, up, held, {PointerTo, Middle(1)}, down, held, done, up, frame, done},
     ". R . RB B . .",
     1,
     2,
     0},
    {"RightTapIsNoClick",
     {pointer3, {RightDown}, {RightUp}, frame, frame},
     ". . . . . . .",
     1,
     0,
     0},
    {"LeftTapUnderHeldRightCountsWhenAllAreUp",
     {pointer3, {RightDown}, down, up, frame, {PointerTo, Middle(2)}, {RightUp}, frame, done},
     ". . R B . . .",
     1,
     1,
     0},
    {"SpaceTapTakesBackAtOnce",
     {pointer3, down, up, frame, done, spaceDown, spaceUp, frame},
     ". . . . B . .",
     -1,
     1,
     0},
    {"SpaceTapWhileThinkingIsDropped",
     {pointer3, down, up, held, spaceDown, spaceUp, held, done, frame},
     ". . . R B . .",
     1,
     1,
     0},
    // The wait for the key to come up lets go of it at once here; the repeats and
    // the release that came during the wait follow it. Column 4 holds two discs,
    // so a second take-back would show.
    {"SpaceHeldTakesBackOnceThoughItRepeats",
     {pointer3, down, up, frame, done, pointer4, down, up, frame, done, spaceDown, frame, spaceDown,
      spaceDown, spaceUp, frame},
     ". . . RB B . .",
     -1,
     2,
     1},
    // Let go, Space counts again: a second tap takes back the second disc.
    {"SpaceTappedAgainAfterItsReleaseTakesBackAgain",
     {pointer3, down, up, frame, done, pointer4, down, up, frame, done, spaceDown, spaceUp, frame,
      spaceDown, spaceUp, frame},
     ". . . RB . . .",
     1,
     2,
     0},
};

class TapTable : public ::testing::TestWithParam<Case> {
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

TEST_P(TapTable, NextFrameActsOnWhatHappenedBetween) {
    std::unique_lock<std::mutex> computer(boardLock, std::defer_lock);
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case PointerTo:
            mouse_x = step.x;
            mouse_y = 200;
            LatchMouse(MOUSE_FLAG_MOVE);
            break;
        case LeftDown:
            Button(1, true, MOUSE_FLAG_LEFT_DOWN);
            break;
        case LeftUp:
            Button(1, false, MOUSE_FLAG_LEFT_UP);
            break;
        case RightDown:
            Button(2, true, MOUSE_FLAG_RIGHT_DOWN);
            break;
        case RightUp:
            Button(2, false, MOUSE_FLAG_RIGHT_UP);
            break;
        case SpaceDown:
            key[KEY_SPACE] = 1;
            LatchKey(KEY_SPACE);
            break;
        case SpaceUp:
            key[KEY_SPACE] = 0;
            LatchKey(KEY_SPACE | 0x80);
            break;
        case Frame:
        case Held:
        case Done:
            ASSERT_TRUE(ComputerBeforeFrame(computer, step.kind == Held, step.kind == Done));
            TurnFlow(game, mouse, last);
            break;
        }
    }
    ASSERT_TRUE(ComputerBeforeFrame(computer, false, true));

    const Case& c = GetParam();
    EXPECT_EQ(Columns(game), c.columns);
    EXPECT_EQ(game->player, c.player);
    EXPECT_EQ(PList.size(), 100u * c.bursts);
    EXPECT_EQ(SpaceWaits(), c.spaceWaits);
}

INSTANTIATE_TEST_SUITE_P(Game, TapTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(EscTap, EndsTheLoopOnceAndIsThenGone) {
    ResetShell();
    EXPECT_FALSE(EscPressed());
    LatchKey(KEY_ESC);
    LatchKey(KEY_ESC | 0x80);
    EXPECT_TRUE(EscPressed());
    EXPECT_FALSE(EscPressed());
    // Let go, the key counts again at its next press.
    LatchKey(KEY_ESC);
    LatchKey(KEY_ESC | 0x80);
    EXPECT_TRUE(EscPressed());
}

// The callbacks on a thread of their own, as the library calls them, while
// frames run until Esc: every tap is taken by some frame, none twice. Each tap
// waits until a frame has begun after it, so no two fall into one frame.
TEST(InputThread, EveryTapIsOneClickAndEscEndsTheLoop) {
    ResetShell();
    mouse_x = Middle(3);
    Kandrel* game = new Kandrel;
    int mouse = 1;
    int last = 0;
    std::atomic<int> frames{0};
    const int taps = 20;
    std::thread input([&] {
        for (int i = 0; i < taps; i++) {
            LatchMouse(MOUSE_FLAG_LEFT_DOWN);
            LatchMouse(MOUSE_FLAG_LEFT_UP);
            // Counted after the tap: the frame that ends second from now began
            // after it, and so has taken it.
            int seen = frames.load();
            while (frames.load() < seen + 2)
                std::this_thread::yield();
        }
        LatchKey(KEY_ESC);
        LatchKey(KEY_ESC | 0x80);
    });
    while (!EscPressed()) {
        TurnFlow(game, mouse, last);
        frames++;
    }
    input.join();
    ASSERT_TRUE(WaitForComputer());
    EXPECT_EQ(PList.size(), 100u * taps);
    delete game;
}

} // namespace
