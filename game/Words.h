// The game's words: what a player who cannot see the board hears, made once
// here for every desktop. The turn flow tells the words the game each time it
// changes (HearGame), where the arrows have put the cursor (HearCursor), names
// a key that does nothing (SayWhyNot) and passes on B (SayBoard) and R
// (SayAgain); the lines go to the desktop's screen reader through SayLine.
// All on the game's thread.
#pragma once

#include <string>
#include <vector>

#include "Geometry.h"
#include "Language.h"

// The game as the player sees it, as the turn flow tells it.
struct Scene {
    int field[columns][rows]; // [column, left to right][row, bottom up]: 0, 1 red, -1 blue
    int player;               // side to move: 1 red, -1 blue
    bool thinking;            // the computer's move is still to come
    int result;               // gameover: 0, 1 red won, -1 blue won, 3 a draw
};

// One line for a screen reader: sentences in `language`, the language of the
// catalogue the lines come from, of which the bytes [germanBegin, germanEnd)
// are the game's own German words in a line of another language (both 0 for
// none).
struct Line {
    std::string text;
    std::string language = MessagesLanguage();
    int germanBegin = 0;
    int germanEnd = 0;
};

// Why a key does nothing.
enum class WhyNot {
    Thinking,  // the board is the computer's
    Full,      // the column has no free cell
    Over,      // Space after a result: there is nothing to take back
    Empty,     // Space on the column played last, which holds no disc
    Edge,      // an arrow towards the edge that the cursor stands at
    NothingYet // R before any line: there is nothing to say again
};

// Lines that come within this time of each other are one line to the
// desktop, and a run of arrows this quick is one move of the cursor.
const long long quickMilliseconds = 100;

// The lines that say the step from `was` to `now`: a disc dropped or taken
// back, the computer's reply, the result, a new game. The computer's disc
// waits in `reply` until its move has been checked, so that its line also
// says what comes next: the player's turn or the result.
std::vector<Line> WordsFor(const Scene& was, const Scene& now, std::string& reply);
// The whole board, column by column from the left, each from the bottom up,
// and then whose turn it is, or the result.
Line BoardInWords(const Scene& scene);
// Why a key does nothing; `column` (0..6) for a full or an empty one, and
// for the edge (0 the left, 6 the right).
Line WhyNotInWords(WhyNot why, int column);
// Where an arrow has put the cursor: the column it reached and what that
// column holds, bottom up, or, for an arrow that pushed against an edge
// (`atEdge`), that the cursor stayed.
Line CursorInWords(const Scene& scene, int column, bool atEdge);

// Says what changed since the game was last heard; nothing when it is the same.
void HearGame(const Scene& now);
// Reads the board out as it was last heard (B).
void SayBoard();
// Says why a key does nothing.
void SayWhyNot(WhyNot why, int column = 0);
// An arrow has put the cursor on `column`, or pushed against the edge there
// (`atEdge`). Only where a quick run of arrows stopped is said: the line waits
// until the arrows have been still for quickMilliseconds (SayCursorWhenStill),
// or until another line comes, which it then goes before.
void HearCursor(int column, bool atEdge);
// Says where the arrows put the cursor once they have been still long
// enough. Once a frame.
void SayCursorWhenStill();
// Says the latest line again (R): the lines said last, joined as the desktop
// joins lines that come close together.
void SayAgain();
// Back to the start of the run: an empty board heard, red to move, nothing said.
void ForgetWords();
// Where each line goes: DesktopSay. Tests listen here instead.
extern void (*SayLine)(const char* line, const char* language, int germanBegin, int germanEnd);
// The clock that times quick lines: ElapsedMilliseconds. Tests set their own.
extern long long (*WordsClock)();
