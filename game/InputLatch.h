// What happened on the mouse and the keyboard since the last frame. The frame
// looks at the button and the keys once, about every 16 ms, so a press and its
// release that both fall between two frames would never be seen: a light tap,
// or the click of an on-screen mouse or keyboard, a switch-access tool or a
// test tool, which send the two back to back. The library calls its input
// callbacks on its own input thread for every change; they latch the change
// here and the frame takes it. Atomics only: a callback never waits for the
// frame.
#pragma once

// Puts the latch into the library's mouse and keyboard callbacks. Once the
// mouse and the keyboard are installed.
void LatchInput();
// Forgets whatever has been latched and not yet taken.
void ForgetInput();

// The library's mouse_callback: flags are the library's MOUSE_FLAG_*; mouse_b,
// mouse_x and mouse_y already hold the state after the change.
void LatchMouse(int flags);
// The library's keyboard_lowlevel_callback: a KEY_* code, bit 7 set on release.
void LatchKey(int scancode);

// True when the left button has gone down since the last call.
bool TakeLeftPress();
// True when every button has come up since the last call, with the pointer's
// position at the last time that happened.
bool TakeRelease(int* x, int* y);
// True when Space has gone down since the last call (the key's own repeats while
// it is held do not count).
bool TakeSpacePress();
// The same for Esc.
bool TakeEscPress();
// The same for B, which reads the board out to a screen reader.
bool TakeReadPress();
// The same for R, which says the latest line again.
bool TakeSayAgainPress();

// What a key that drops a disc asks for: a column 0..6 (the number keys 1 to 7
// on the main row and on the keypad), or this: the column where the cursor
// disc stands (Down, Enter and the keypad's Enter).
const int dropAtCursor = 7;
// The first key that drops a disc pressed since the last call, or -1. Later
// ones since the last call are forgotten: one frame drops one disc at most, as
// two clicks between two frames are one.
int TakeDropKey();
// Where Left and Right pressed since the last call move the cursor disc: -1
// one column left, 1 one right, 0 not at all (or both).
int TakeCursorStep();
