// Playing the real game through its window: a move is a click at the top of a
// column, and its outcome is read back from the pixels once the computer has
// answered. Shared by the window tests and the screenshot maker.
#pragma once

#include <string>

#include "GameWindow.h"
#include "Picture.h"

// Where the pointer rests while the board is read: the top right corner, away
// from the cells' centres, the two texts and the corners that tell a finished game.
const int parkX = 559;
const int parkY = 0;
// A pixel inside the cursor disc while the pointer is parked.
const int cursorX = 552;
const int cursorY = 7;

// The state of play as one picture shows it.
struct Seen {
    BoardPicture board;
    Cell toMove = Cell::Unknown; // the cursor disc's colour
    bool over = false;           // the washed-out board of a finished game
};

// The library follows the pointer by its motion and takes its true position only
// on some entries into the window, not on the first: go out and in until the
// cursor disc sits where the pointer is. Call once the window is there;
// (outX, outY) is a point of the screen beyond the window.
bool AlignPointer(GameWindow& w, int outX = 1000, int outY = 700);

// False while something cannot be told (a particle over a cell, a frame in between).
bool ReadSeen(const Shot& s, Seen* seen);
void Park(GameWindow& w);
// Waits for a readable picture and returns what it shows.
bool WaitForSeen(GameWindow& w, double seconds, Seen* seen);

// Clicks at the top of column and parks. When the click drops a disc, waits
// until the computer has answered it (or the game is over) and gives what is seen then.
bool PlayColumn(GameWindow& w, int column, double seconds, Seen* after, std::string* why);

// Plays the leftmost column that has room until the game is over; true then.
bool PlayToTheEnd(GameWindow& w, double seconds, Seen* end, std::string* why);

// The result message at the window's centre, in its colour, as the game orders
// them: 0 "Blau gewinnt!", 1 "Rot gewinnt!", 2 "Unentschieden!"; -1 for none.
int ShownResult(const Shot& s);
// True when the message `shown` is the one that the finished board calls for.
bool ResultFitsBoard(int shown, const BoardPicture& board);
