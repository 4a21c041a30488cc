// The game in the browser. The page around the canvas (web/page.js) does what
// a desktop does elsewhere: it fits the canvas to the window, and it tells the
// player when the game has ended or cannot start. What differs from Linux:
// - The game's lines on standard error reach the browser's console, and the
//   page shows a start-up failure in words over the canvas.
// - There are no stop signals and no close button: closing the tab ends
//   everything at once, and the game keeps nothing to save.
// - The page is told of every move, the result and a new game, and says them
//   in words to a screen reader.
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

// Each state goes to the page as a call of its own (web/announce.js turns the
// difference between two into words), queued to the page's thread without
// waiting for it. A block in shared memory that the page read each animation
// frame would not do: the game's frames and the page's are not in step, so
// two states could come between two reads, and a disc taken back and another
// dropped in its place would look like nothing at all. Queued calls reach the
// page one by one and in the order they were made. A column goes as one
// number, two bits a cell from the bottom up: 1 red, 2 blue. The message is
// one of the game's string constants, which outlive the queued call.
void DesktopGameChanged(const int field[7][6], int player, bool thinking, int result,
                        const char* message) {
    int column[7] = {};
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            column[x] |= (field[x][y] == 1 ? 1 : field[x][y] == -1 ? 2 : 0) << (2 * y);
// The page's code names the arguments $0, $1, ... as Emscripten asks.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            if (Module.kandrelGame)
                Module.kandrelGame([ $0, $1, $2, $3, $4, $5, $6 ], $7, !!$8, $9,
                                   $10 ? UTF8ToString($10) : null);
        },
        column[0], column[1], column[2], column[3], column[4], column[5], column[6], player,
        thinking, result, message);
#pragma clang diagnostic pop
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

// The page still makes its words itself (web/announce.js).
void DesktopSay(const char*, int, int) {}
