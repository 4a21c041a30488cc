// What the game needs of the desktop it runs on, around the graphics library:
// set-up before the library starts, the scale the desktop shows its programs
// at, set-up once the window is open, a way for the system to ask the game to
// stop, the way a start-up failure reaches the player, the game's words for
// a screen reader, and the last step of the program. One source per desktop:
// DesktopX11.cpp (Linux), DesktopWindows.cpp and DesktopWeb.cpp (the browser);
// CMake picks the one that fits.
#pragma once

struct BITMAP;

// First thing in main, before the library starts.
void DesktopStart();
// How many times larger than its own pixels the desktop wants a picture of
// width x height shown: 1 or more, and small enough for the enlarged window
// to fit the screen. Once the library has started, before the window opens.
// Where the system enlarges the window itself (Windows), 1.
int DesktopScale(int width, int height);
// The desktop's own set-up of the game's window, once it is open and the mouse
// installed; the window's start-up calls it before the icon is set.
void DesktopSetUpWindow();
// Gives the window the game's icon, drawn at several sizes (square memory
// bitmaps; pixels of colour `clear` are see-through), for task bars and docks.
// Where the program file itself carries the icon (Windows), this does nothing.
void DesktopSetIcon(BITMAP* const* icons, int count, int clear);
// True once the system has asked the game to end (on Linux a SIGINT, SIGTERM or
// SIGHUP). The frame loop then ends as if Esc had been pressed.
bool DesktopStopRequested();
// Tells the player, as this desktop's programs do, why the game cannot start:
// one line, without its newline.
void DesktopFailure(const char* line);
// Once the graphics library has failed to start: why, in this desktop's words
// (a message of the catalogue, untranslated: the failure line translates it),
// when the desktop itself could not be reached (on Linux: no X display opens,
// or the display refused the library's connection and answers now); null when
// it could, and the cause lies elsewhere.
const char* DesktopNoDisplay();
// Says `line` to a screen reader, when one listens: one or more sentences in
// `language` (a BCP 47 tag, "en" or "de"), where the bytes [germanBegin,
// germanEnd) of `line` are the game's own German words (a result message) in
// a line of another language, for a voice that can say them as German; both
// 0 when there are none. Called on the game's thread, by the
// game's words (what a player who cannot see the board hears); returns at
// once and keeps no pointer into `line`. On Linux it goes to the desktop's
// accessibility bus (AT-SPI), in the browser to the page's live region, on
// Windows to UI Automation and MSAA through the game's window.
void DesktopSay(const char* line, const char* language, int germanBegin, int germanEnd);
// Last thing in main, after everything is freed; main then returns status. When
// a signal stopped the game the process ends by that same signal here, so that
// whoever started it sees why. On Windows the process ends here with status.
void DesktopEnd(int status);
