// The game's icon, drawn with the game's own drawing calls: the same picture as
// kandrel.svg (a corner of the board, white lines on black, a red disc and the
// computer's blue answer), so that the window needs no picture file at run time.
#pragma once

#include <allegro.h>

// The colour that stands for "no picture here": outside the rounded square.
int IconClear();
// A new size x size memory bitmap holding the icon; the caller destroys it.
// Null when there is no memory for it.
BITMAP* MakeIcon(int size);
