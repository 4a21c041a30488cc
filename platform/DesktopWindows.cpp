// The game on Windows. What differs from Linux:
// - Sleep(1) lasts up to a whole system timer tick (15.6 ms by default), which
//   would make the frame pace and the 1 ms waits of the game lumpy. The timer
//   resolution is raised to 1 ms while the game runs and put back at its end.
// - A Windows program has no terminal to write to: start-up failures show in
//   a message box, through the library's own allegro_message.
// - The game goes on while another window is in front, as on Linux.
// - The process ends in DesktopEnd, without the library's own teardown.
// There are no stop signals: the window's close button and Esc end the game.
// The library reads the pointer's position itself (GetCursorPos), so a window
// that opens under a still pointer needs no help here.
// The game's words reach screen readers through the window
// (AccessibleWindows.cpp).
#include <allegro.h>
#include <winalleg.h>

#include <mmsystem.h>

#include "AccessibleWindows.h"
#include "Desktop.h"

namespace {

const UINT timerResolutionMs = 1;
// True while the raised resolution is ours to give back.
bool resolutionRaised = false;

} // namespace

void DesktopStart() {
    resolutionRaised = timeBeginPeriod(timerResolutionMs) == TIMERR_NOERROR;
}

// The program's manifest says it is not DPI aware, so on a high-DPI screen
// Windows enlarges the window itself.
int DesktopScale(int, int) {
    return 1;
}

// The library's default on Windows pauses the game (the next drawing waits)
// while another window is in front. The game goes on as on Linux: the
// computer's move and the sparks do not wait for the player to come back.
void DesktopSetUpWindow() {
    set_display_switch_mode(SWITCH_BACKGROUND);
    AccessibleOpen(win_get_window());
}

// The library takes the window's icon from the program's own icon resource,
// named allegro_icon, which the Windows build puts into kandrel.exe.
void DesktopSetIcon(BITMAP* const*, int, int) {}

bool DesktopStopRequested() {
    return false;
}

// A Windows program always has its desktop; the game names the failure itself.
const char* DesktopNoDisplay() {
    return nullptr;
}

// The library's message box puts the program's name in its title.
void DesktopFailure(const char* line) {
    allegro_message("%s\n", line);
}

// The library's own teardown (allegro_exit, run at exit) is not for this
// game: it holds its graphics lock while it shows and restyles the window, and
// those calls wait for the window's own thread. When the window changes focus
// just then, that thread waits for the same lock, and the game never ends;
// under Wine it happens every time. The game's window is an ordinary one (no
// display mode to put back), and Windows frees all the library holds (the
// window, DirectDraw and DirectInput objects, its threads) when the process
// ends, so the process ends here, after the game has freed its own things.
// What the window handed to UI Automation is given back first.
void DesktopEnd(int status) {
    AccessibleClose();
    if (resolutionRaised)
        timeEndPeriod(timerResolutionMs);
    resolutionRaised = false;
    ExitProcess(UINT(status));
}

// The line's language becomes the culture of the window's element. The German
// words inside an English line go as they are: an element has one culture.
void DesktopSay(const char* line, const char* language, int, int) {
    AccessibleSay(line, language);
}
