// The game shell: start-up, drawing a frame, pacing and showing it, the turn
// flow between the human and the computer, and shutdown. main.cpp strings
// these together; the tests call them one by one on memory bitmaps, with the
// library's input globals set by hand.
#pragma once

#include <allegro.h>

#include <atomic>

#include "Kandrel.h"

// The two pages: a frame is drawn into page[ipage] while the other one is shown.
extern BITMAP* page[2];
// Index (0 or 1) of the page the current frame draws into.
extern int ipage;
// How many screen pixels wide each of the game's own pixels is shown: 1, or
// more where the desktop shows its programs enlarged. The game's picture is
// always 560 x 480; the window is that many times larger.
extern int scale;
// Where scale is above 1, the 560 x 480 picture each frame is drawn into
// before it is enlarged into page[ipage]; null at scale 1.
extern BITMAP* picture;
// 0 while a game runs, 1 red has won, -1 blue has won, 3 a draw.
extern int gameover;
// The result messages, picked by text[(gameover + 1) / 2].
extern const char* text[3];
// False from the hand-off to the computer until the result of its move is checked.
extern bool doneProof;
// True when the pages are memory bitmaps copied to the screen, because the
// driver could not give two video pages.
extern bool memoryPages;
// Set by the window's close button (from the library's own thread); read once per frame.
extern std::atomic<bool> closeRequested;
// One step of the wait for Space to be let go; sleeps 1 ms so the wait does
// not spin a core. Tests put in a step that lets go of the key themselves.
extern void (*SpaceWaitStep)();
// Puts a finished page on the screen: the page flip, or the copy of a memory
// page. Tests put in a fake flip that waits as a display's refresh does, or
// one that returns at once.
extern void (*FlipPage)(BITMAP* shown);

// A place in the game's 560 x 480 picture, in its own pixels.
struct Point {
    int x, y;
};

// --- Start-up and shutdown ---

// Starts the library, opens the window (560 x 480 times the desktop's scale)
// and makes the pages, the picture and the white overlay `temp`. On failure
// says why on standard error, frees what it made and returns false.
bool StartUp(BITMAP*& temp);
// Waits for the computer, then frees the board, the pages, the overlay and the particles.
void ShutDown(Kandrel* game, BITMAP* temp);
// Frees both pages, video or memory, and forgets what they showed; page[] is then null.
void DestroyPages();

// --- Frame time and pace ---

// Seconds since the previous frame from two clock readings in milliseconds,
// capped at 0.25; moves `oldtime` on to `now`.
double FrameTime(double now, double& oldtime);
// The number the "Fps" text shows. Two frames within one millisecond give
// dt 0; that counts as 1 ms, so the text shows 1000.
int FramesPerSecond(double dt);
// The clock time (ms) at which a frame that is ready at `now` is shown, when
// the frame before it was shown at the refresh tick `shown`: the next 60 Hz
// tick, or the latest tick already passed when the frame is late (no wait).
double RefreshTick(double now, double shown);

// How long the latest page flips took, in whole milliseconds, newest over oldest.
struct FlipTimes {
    static constexpr int kept = 9;
    long long ms[kept] = {};
    int count = 0; // how many have been taken, up to `kept`
    int next = 0;  // where the next one goes

    void Add(long long flipMs);
};
// The flips of the running game, measured by ShowPage.
extern FlipTimes flipTimes;
// True when the flip itself waits for the display's refresh (DirectDraw on
// Windows does): the middle one of the last nine flips took 2 ms or more.
// False until nine flips are known.
bool FlipWaits(const FlipTimes& flips);

// --- Drawing ---

// Draws one whole frame into dest: grid, discs, the game-over overlay and its
// message, the particles, the "Fps" text and the cursor disc. The geometry
// follows dest's size (the screen's in the game), so a memory page serves.
void DrawFrame(BITMAP* dest, Kandrel* game, BITMAP* temp, double dt);
// The bitmap the frame is drawn into: page[ipage] itself at scale 1,
// otherwise the picture that EnlargeFrame then puts on it.
BITMAP* FrameBitmap();
// Puts the picture on page[ipage] `scale` times larger, every pixel a square
// of whole screen pixels; at scale 1 there is nothing to do. Only the rows
// that differ from what that page already shows are written.
void EnlargeFrame();
// What the pages show is no longer known: to be called whenever page[] is
// given other bitmaps, or something other than EnlargeFrame draws on them.
void ForgetShownPages();
// Shows page[ipage] and switches ipage. Waits for the next 60 Hz tick first,
// unless the flip has been seen to wait for the display's refresh itself.
void ShowPage();

// --- Turn flow ---

// The result check: sets gameover when the game has ended and returns 3 for a
// draw, otherwise the position score.
int Proof(Kandrel* game);
// Where the pointer is in the game's picture: the library's position in
// screen pixels, divided by the scale.
Point PointerAt();
// The column under the pointer's x, always 0..6.
int ColumnAt(int x);
// The centre of the cell in column 0..6 and row 0..5 (row 0 at the bottom).
Point CellCentre(int column, int row);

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
// column from the one it stands over, and stops at either edge.
void StepCursor(int step);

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
// The drop's handling: a new game, a disc or nothing, and the burst. False
// when the computer was thinking: the frame then skips the result check.
bool HandleDrop(Kandrel* game, int& last, const Drop& drop);
// The result check after the computer's move, once per move.
void CheckResult(Kandrel* game);
// Space takes back the top disc of column `last` once the key is let go; a
// tap since the last frame takes back at once.
void TakeBack(Kandrel* game, int last);
// True when Esc is down, or has been pressed since the last call: the frame
// loop then ends.
bool EscPressed();
// Everything the turn flow does at the end of a frame, in order.
void TurnFlow(Kandrel* game, int& mouse, int& last);
