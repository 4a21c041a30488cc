// The game in the browser. The page around the canvas (web/page.js) does what
// a desktop does elsewhere: it fits the canvas to the window, and it tells the
// player when the game has ended or cannot start. What differs from Linux:
// - The game's lines on standard error reach the browser's console, and the
//   page shows a start-up failure in words over the canvas.
// - There are no stop signals and no close button: closing the tab ends
//   everything at once, and the game keeps nothing to save.
// - The game's words for a screen reader go into the page's live region.
// - The flip waits for the page's next animation frame, so the display's
//   refresh paces the game, as DirectDraw's flip does on Windows.
#include <allegro.h>
#include <emscripten.h>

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

// The library shuts down here, before main returns; the page then offers a
// new game.
void DesktopEnd(int) {
    allegro_exit();
}

// The line goes into the page's live region (Module.kandrelSay,
// web/announce.js) in three parts, the German in the middle. The game runs on
// the page's own thread, so the page has it at once. The ranges are bytes of
// UTF-8, as the program's strings are.
void DesktopSay(const char* line, const char* language, int germanBegin, int germanEnd) {
// The page's code names the arguments $0, $1, ... as Emscripten asks.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    EM_ASM(
        {
            if (Module.kandrelSay)
                Module.kandrelSay(UTF8ToString($0, $1), UTF8ToString($0 + $1, $2 - $1),
                                  UTF8ToString($0 + $2), UTF8ToString($3));
        },
        line, germanBegin, germanEnd, language);
#pragma clang diagnostic pop
}
