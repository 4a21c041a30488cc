// Helpers shared by the shell's headless tests: Allegro runs without a
// display, the input globals are set by hand and boards are written as
// pictures or as the columns played.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Controls.h"
#include "Kandrel.h"
#include "Pages.h"
#include "TurnFlow.h"

// Puts the shell's globals, the input globals, the input latch, the game's words (in English)
// and the particles back to how the program starts; Space held in a test is let go by the wait
// itself, and the words' lines are kept for the test (TakeSaid) instead of going to the desktop.
// The words' clock is the test's own (PassMilliseconds).
void ResetShell();
// The x of a column's middle, where a click in it is plain to see.
int Middle(int column);
// Plays the columns of `moves` ("3 4 3", red first) on an empty board.
void Play(Kandrel* game, const char* moves);
// Sets the cells from six lines of seven characters, top row first ('R', 'B',
// '.'), and the side to move by the number of discs unless `player` is given.
void SetCells(Kandrel* game, const char* const picture[6], int player = 0);
// The columns bottom-up, '.' for an empty one: ". . . RB . . .".
std::string Columns(Kandrel* game);
// Waits (at most 60 s) for the computer's move; false if it never came.
bool WaitForComputer();
// Before a frame: with `held` the test holds the board's lock through
// `computer` (locked on boardLock), so the computer cannot finish its move;
// otherwise it lets go, and with `done` it then waits for the computer's move.
// False if that move never came.
bool ComputerBeforeFrame(std::unique_lock<std::mutex>& computer, bool held, bool done);
// How often the wait for the release of Space has polled since ResetShell.
int SpaceWaits();
// The lines said since ResetShell or the last call, oldest first, with the
// game's German words in brackets: "[Rot gewinnt!] Red wins. ...".
std::vector<std::string> TakeSaid();
// The language of each line that TakeSaid would give now.
std::vector<std::string> SaidLanguages();
// The words' clock stands still from ResetShell on (at 0) until a test moves
// it on by this much.
void PassMilliseconds(long long ms);

// A table of turn-flow cases: each case starts from the program's start, on a
// board of its own, and the computer's move is awaited before the board goes.
template <class Case> class ShellTable : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ResetShell(); }
    void TearDown() override {
        ASSERT_TRUE(WaitForComputer());
        delete game;
    }
    Kandrel* game = new Kandrel;
    int mouse = 1;
    int last = 0;
};
