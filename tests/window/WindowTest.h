// What the window test files share: their patience and the check of a clean end.
#pragma once

#include "GameWindow.h"

// Generous: the sanitizer builds run the game and its search several times slower.
const double startSeconds = 20;
const double answerSeconds = 20;

// The program must end by itself, and with status 0.
void ExpectCleanExit(GameWindow& w);
