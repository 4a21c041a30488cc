// The game's words: what a player who cannot see the board hears, made once
// here for every desktop. The turn flow tells the words the game each time it
// changes (HearGame), names a key that does nothing (SayWhyNot) and passes on
// B (SayBoard); the lines go to the desktop's screen reader through SayLine.
// All on the game's thread.
#pragma once

#include <string>
#include <vector>

#include "Geometry.h"

// The game as the player sees it, as the turn flow tells it.
struct Scene {
    int field[columns][rows]; // [column, left to right][row, bottom up]: 0, 1 red, -1 blue
    int player;               // side to move: 1 red, -1 blue
    bool thinking;            // the computer's move is still to come
    int result;               // gameover: 0, 1 red won, -1 blue won, 3 a draw
};

// One line for a screen reader: sentences in English, of which the bytes
// [germanBegin, germanEnd) are the game's own German words (both 0 for none).
struct Line {
    std::string text;
    int germanBegin = 0;
    int germanEnd = 0;
};

// Why a key does nothing.
enum class WhyNot {
    Thinking, // the board is the computer's
    Full,     // the column has no free cell
    Over,     // Space after a result: there is nothing to take back
};

// The lines that say the step from `was` to `now`: a disc dropped or taken
// back, the computer's reply, the result, a new game. The computer's disc
// waits in `reply` until its move has been checked, so that its line also
// says what comes next: the player's turn or the result.
std::vector<Line> WordsFor(const Scene& was, const Scene& now, std::string& reply);
// The whole board, column by column from the left, each from the bottom up,
// and then whose turn it is, or the result.
Line BoardInWords(const Scene& scene);
// Why a key does nothing; `column` (0..6) for a full one.
Line WhyNotInWords(WhyNot why, int column);

// Says what changed since the game was last heard; nothing when it is the same.
void HearGame(const Scene& now);
// Reads the board out as it was last heard (B).
void SayBoard();
// Says why a key does nothing.
void SayWhyNot(WhyNot why, int column = 0);
// Back to the start of the run: an empty board heard, red to move.
void ForgetWords();
// Where each line goes: DesktopSay. Tests listen here instead.
extern void (*SayLine)(const char* line, int germanBegin, int germanEnd);
