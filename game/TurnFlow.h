// The turn flow between the human and the computer: a drop becomes a red disc
// and the computer's turn, the computer's move is checked for a result once it
// is in, and Space takes a disc back. main calls TurnFlow at the end of every
// frame, after the frame is shown; the drawing reads gameover. The flow changes
// the game and draws nothing; it tells the game's words (Words.h) each change,
// why a key does nothing, and B.
#pragma once

#include "Controls.h"
#include "Kandrel.h"

// 0 while a game runs, 1 red has won, -1 blue has won, 3 a draw.
extern int gameover;
// The result messages, picked by text[(gameover + 1) / 2].
extern const char* text[3];
// False from the hand-off to the computer until the result of its move is checked.
extern bool doneProof;
// One step of the wait for Space to be let go; sleeps 1 ms so the wait does
// not spin a core. Tests put in a step that lets go of the key themselves.
extern void (*SpaceWaitStep)();

// The result check: sets gameover when the game has ended and returns 3 for a
// draw, otherwise the position score.
int Proof(Kandrel* game);
// The drop's handling: a new game, a disc or nothing, and the burst. False
// when the computer was thinking: the frame then skips the result check.
bool HandleDrop(Kandrel* game, int& last, const Drop& drop);
// The result check after the computer's move, once per move.
void CheckResult(Kandrel* game);
// Space takes back the top disc of column `last` once the key is let go; a
// tap since the last frame takes back at once.
void TakeBack(Kandrel* game, int last);
// Everything the turn flow does at the end of a frame, in order.
void TurnFlow(Kandrel* game, int& mouse, int& last);
