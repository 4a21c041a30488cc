// The pages a frame is drawn into and shown from, and the picture that an
// enlarged window's frames are drawn into first. The flip, once: a frame is
// drawn into page[ipage] while the other page is on the screen; when it is
// whole, page[ipage] is shown and the pages swap, so that no frame is ever
// seen half drawn. The window's start-up makes the pages and the picture, and
// its shutdown frees them; each frame main asks for FrameBitmap to draw into,
// then calls EnlargeFrame and PaceAndFlip.
#pragma once

#include <allegro.h>

// The two pages: a frame is drawn into page[ipage] while the other one is shown.
extern BITMAP* page[2];
// Index (0 or 1) of the page the current frame draws into.
extern int ipage;
// Where scale is above 1, the 560 x 480 picture each frame is drawn into
// before it is enlarged into page[ipage]; null at scale 1.
extern BITMAP* picture;
// True when the pages are memory bitmaps copied to the screen, because the
// driver could not give two video pages.
extern bool memoryPages;
// Puts a finished page on the screen. The game's own is the real flip (the
// page flip, or the copy of a memory page); tests put in a fake flip that
// waits as a display's refresh does, or one that returns at once.
extern void (*FlipHook)(BITMAP* shown);

// Makes the two pages of the window's size, clears them and shows page 1.
// False when there is no memory for them; what was made is then still in page[].
bool MakePages();
// Frees both pages, video or memory, and forgets what they showed; page[] is then null.
void DestroyPages();
// Makes the picture where the window is enlarged; false when there is no memory for it.
bool MakePicture();
// Frees the picture, if there is one; picture is then null.
void DestroyPicture();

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
// The frame's last step: waits for its time (WaitForRefreshTick), shows
// page[ipage] through FlipHook, times that flip for the pace and switches ipage.
void PaceAndFlip();
