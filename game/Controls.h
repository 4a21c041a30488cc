// The controls: where the pointer and the cursor disc are, and which click or
// key drops a disc in this frame. Each frame the turn flow asks here for the
// arrows' step and the frame's drop; the drawing and main's cursor trail ask
// where the cursor disc stands; main asks whether Esc ends the loop. What
// happened between two frames comes from the input latch (InputLatch.h).
#pragma once

#include "Geometry.h"

// Where the pointer is in the game's picture: the library's position in
// screen pixels, divided by the scale.
Point PointerAt();

// Where Left and Right have put the cursor disc: on the top cell of `column`,
// for as long as the pointer stays at `pointer`. Column -1: the disc follows
// the pointer.
struct KeyCursor {
    int column;
    Point pointer;
};
extern KeyCursor keyCursor;
// Where the cursor disc stands, and the trail comes from: at the pointer, or
// where the arrows have put it until the pointer moves.
Point CursorAt();
// Left (-1) or Right (1): the cursor disc goes to the top cell of the next
// column from the one it stands over, and stops at either edge. False when it
// stood at that edge already and stays.
bool StepCursor(int step);

// One input that drops a disc, as the turn flow takes it: a click, a number
// key, or Down or Enter. A click throws its burst where the button came up;
// a key, which has no place of its own, where the disc lands, or on the
// column's top cell when none does.
struct Drop {
    int column;
    bool burstAtDisc; // a key's burst
    Point at;         // a click's burst
};
// The click detection: true in the frame in which a left click is released,
// with the place where it was let go in `at`. A press and release that both
// came after the last frame count as if the frame had seen them.
bool DetectClick(int& mouse, Point& at);
// The click or the key that drops a disc in this frame, the click first: one
// drop a frame. Both are taken, so that the other is not kept for later.
bool DetectDrop(int& mouse, Drop& drop);
// True when Esc is down, or has been pressed since the last call: the frame
// loop then ends.
bool EscPressed();
