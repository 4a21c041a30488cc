// The game in the browser. The page around the canvas (web/page.js) does what
// a desktop does elsewhere: it fits the canvas to the window, and it tells the
// player when the game has ended or cannot start. What differs from Linux:
// - The game's lines on standard error reach the browser's console, and the
//   page shows a start-up failure in words over the canvas.
// - There are no stop signals and no close button: closing the tab ends
//   everything at once, and the game keeps nothing to save.
// - The flip waits for the page's next animation frame, so the display's
//   refresh paces the game, as DirectDraw's flip does on Windows.
#include <allegro.h>

#include <cstdio>

#include "Desktop.h"

void DesktopStart() {}

// The page enlarges the canvas itself, by whole device pixels where it can.
int DesktopScale(int, int) {
    return 1;
}

void DesktopSetUpWindow() {}

// The page carries the game's icon itself (kandrel.svg).
void DesktopSetIcon(BITMAP* const*, int, int) {}

bool DesktopStopRequested() {
    return false;
}

// The page is there whenever the game runs; the game names the failure itself.
const char* DesktopNoDisplay() {
    return nullptr;
}

void DesktopFailure(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

// The library's threads end here, on the game's own thread: its teardown at
// exit would run on the page's thread, which must never wait. The program then
// returns from main, and the page offers a new game.
void DesktopEnd(int) {
    allegro_exit();
}
