// Thousands of frames of random input through the whole frame (drawing,
// particles, turn flow) with the real worker thread. After every frame the
// board must be one that play can make, and gameover must agree with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>

#include "Clock.h"
#include "Draw.h"
#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"

namespace {

// Gravity, cell values and the side to move by the number of discs.
::testing::AssertionResult Playable(const int field[7][6], int player) {
    int discs = 0;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++) {
            int v = field[x][y];
            if (v != 0 && v != 1 && v != -1)
                return ::testing::AssertionFailure() << "cell " << x << ", " << y << " is " << v;
            if (v != 0 && y > 0 && field[x][y - 1] == 0)
                return ::testing::AssertionFailure() << "disc floats at " << x << ", " << y;
            discs += v != 0;
        }
    if (player != (discs % 2 == 0 ? 1 : -1))
        return ::testing::AssertionFailure() << discs << " discs with " << player << " to move";
    return ::testing::AssertionSuccess();
}

// What gameover must be for a board whose result has been checked, scored on
// a copy so that the shell's board and its cache stay untouched.
int ExpectedResult(Kandrel* game) {
    Kandrel* copy = new Kandrel;
    copy->Copy(game);
    int score = copy->Rate();
    bool full = true;
    for (int x = 0; x < 7; x++)
        full = full && copy->NextHole(x) == -1;
    delete copy;
    if (score == 1000 || score == -1000)
        return score > 0 ? 1 : -1;
    return full ? 3 : 0;
}

TEST(Soak, RandomInputKeepsTheGameSound) {
    ResetShell();
    std::mt19937 random(20240611);
    auto chance = [&](int percent) { return (int)(random() % 100) < percent; };
    auto pointer = [&]() {
        switch (random() % 4) {
        case 0: // the edges and beyond, as while a button is held outside
            return std::vector<int>{-200, -1, 0, 79, 80, 559, 560, 900}[random() % 8];
        default:
            return (int)(random() % 560);
        }
    };

    Kandrel* game = new Kandrel;
    BITMAP* dest = create_bitmap(560, 480);
    BITMAP* temp = create_bitmap(560, 480);
    clear_to_color(temp, makecol(255, 255, 255));
    int mouse = 1;
    int last = 0;
    int computerMoves = 0, games = 0;
    const int frames = 3000;
    // The keys that play go down (or repeat) and come up at random between
    // frames, from a generator of their own: the pointer and the buttons go as
    // they would without them.
    std::mt19937 keyRandom(20261215);
    const int playKeys[] = {KEY_1,    KEY_4,     KEY_7,    KEY_1_PAD, KEY_5_PAD,
                            KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_ENTER, KEY_ENTER_PAD};

    for (int frame = 0; frame < frames; frame++) {
        mouse_x = pointer();
        mouse_y = pointer() * 480 / 560;
        // Mostly the left button, some of the others, released often enough
        // that clicks come every few frames.
        int r = random() % 10;
        mouse_b = r < 5 ? 0 : r < 8 ? 1 : r < 9 ? 2 : 1 | 4;
        key[KEY_SPACE] = chance(3);
        if (keyRandom() % 100 < 10) {
            int code = playKeys[keyRandom() % std::size(playKeys)];
            bool down = keyRandom() % 2;
            key[code] = down;
            LatchKey(down ? code : code | 0x80);
        }
        int before = gameover;
        bool handedOver = doneProof;

        DrawFrame(dest, game, temp, 0.016);
        Point cursor = CursorAt();
        CreateParticles(1, cursor.x, cursor.y, 10.0, 0.02, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
        Particle::UpdateAll(0.016);
        TurnFlow(game, mouse, last);
        computerMoves += handedOver && !doneProof;
        games += before != 0 && gameover == 0;

        // Held the way the frame holds it, since the worker may be writing back now.
        {
            std::lock_guard<std::mutex> hold(boardLock);
            ASSERT_TRUE(Playable(game->field, game->player)) << "frame " << frame;
        }
        ASSERT_TRUE(gameover == 0 || gameover == 1 || gameover == -1 || gameover == 3);
        ASSERT_TRUE(last >= 0 && last <= 6);
        if (MoveDone.load(std::memory_order_acquire) == 0 && doneProof) {
            ASSERT_EQ(gameover, ExpectedResult(game)) << "frame " << frame;
        }
        // Frames while the computer thinks cost it nothing; a short rest keeps
        // the test's clicks from all falling into one search.
        if (MoveDone.load(std::memory_order_acquire) != 0)
            SleepMilliseconds(1);
    }

    ASSERT_TRUE(WaitForComputer());
    // Enough happened for the soak to mean something.
    std::printf("%d computer moves, %d games restarted\n", computerMoves, games);
    EXPECT_GT(computerMoves, 50);
    EXPECT_GT(games, 3);
    destroy_bitmap(dest);
    destroy_bitmap(temp);
    delete game;
    key[KEY_SPACE] = 0;
    for (int code : playKeys)
        key[code] = 0;
}

} // namespace
