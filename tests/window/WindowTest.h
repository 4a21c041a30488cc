// What the window test files share: their patience and the check of a clean end.
#pragma once

#include "GameWindow.h"
#include "Picture.h"

// Generous: the sanitizer builds run the game and its search several times slower.
const double startSeconds = 20;
const double answerSeconds = 20;

// The program must end by itself, and with status 0.
void ExpectCleanExit(GameWindow& w);
// The result message must show at the window's centre, in its colour, within
// a few seconds, and be the one that the finished board calls for.
void ExpectResultFitsBoard(GameWindow& w, const BoardPicture& board);
