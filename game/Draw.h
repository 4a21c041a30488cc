// Drawing one frame of the game: the grid, the discs, the result, the sparks,
// the "Fps" text and the cursor disc. main calls DrawFrame once a frame, into
// FrameBitmap(), before the frame is enlarged and shown. Drawing reads the
// board, gameover and where the cursor disc stands, and changes none of them.
#pragma once

#include <allegro.h>

#include "Kandrel.h"

// The grid's and the text's colour, and the overlay's that washes a finished
// board out.
int White();

// Draws one whole frame into dest: grid, discs, the game-over overlay and its
// message, the particles, the "Fps" text and the cursor disc. dest is the
// game's 560 x 480 picture at every scale (page[ipage] itself at scale 1), and
// the grid and the message are placed by its size, so a memory bitmap of that
// size serves.
void DrawFrame(BITMAP* dest, Kandrel* game, BITMAP* temp, double dt);
