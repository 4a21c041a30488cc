// The game's window: start-up, with the one line that says why the game cannot
// start, and shutdown. main calls StartUp first thing after the desktop's own
// start, and ShutDown once the frame loop has ended; the window's close button
// sets closeRequested at any time in between.
#pragma once

#include <allegro.h>

#include <atomic>

#include "Kandrel.h"

// Set by the window's close button (from the library's own thread); read once per frame.
extern std::atomic<bool> closeRequested;

// Starts the library, opens the window (560 x 480 times the desktop's scale)
// and makes the pages, the picture and the white overlay `temp`. On failure
// says why on standard error, frees what it made and returns false.
bool StartUp(BITMAP*& temp);
// Waits for the computer, then frees the board, the pages, the picture, the
// overlay and the particles.
void ShutDown(Kandrel* game, BITMAP* temp);
