// The game on Linux and X11. Eight things the library does not do well enough:
// - It catches SIGINT, SIGTERM and SIGHUP and tears itself down right in the
//   handler while the main thread is still drawing, which crashes. Here these
//   signals only set a flag; the frame loop ends as on Esc, the normal shutdown
//   runs, and then the process ends by the same signal.
// - When the X server goes away, Xlib's default handler calls exit() on the
//   library's input thread, and the library's atexit teardown then races the
//   drawing thread (a crash or a hang). Here the game says so and ends at once:
//   it keeps no state, so nothing is lost. The same when the window is taken
//   away while the connection stays.
// - It learns the pointer's position only from motion, so a window that opens
//   under a still pointer would put the cursor disc (and the first click) at the
//   window's centre. Here the position is asked for once the window is open,
//   and handed to the library as the pointer's entry into the window would
//   be.
// - Opening the window puts its pointer at the window's centre the way its
//   position_mouse does, which starts the library's "warped" mode: for a
//   moment it reads motion as relative and moves the desktop's pointer back
//   to the window's centre now and then while it moves, and at the end to
//   where the library's own pointer is. Under XWayland such a warp locks the
//   pointer in the compositor, and then the cursor disc stops following the
//   pointer. Here that mode is ended as the window opens: the game never moves
//   the desktop's pointer.
// - It names every window "allegro" and offers only its own logo, as an
//   old-style WM_HINTS pixmap, so docks and task bars show a generic icon or
//   the library's logo and cannot tie the window to the game's desktop entry.
//   Here the window gets the game's class, "kandrel", "Kandrel" (the desktop
//   entry's StartupWMClass), and its icon as _NET_WM_ICON.
// - It opens every window at the size asked for, in screen pixels, whatever
//   scale the desktop shows its programs at. Here the desktop's scale is read
//   (the Xft.dpi resource, as SDL, Qt and the terminals read it) so that the
//   game can show its picture that much larger.
// - It takes a held key's repeats as the X server's own repeat sends them: a
//   release and a press of the key at the same time. Its event loop drops the
//   release only when the press is among the events it reads at once; when the
//   two come in two reads, as a busy server and machine can hand them over,
//   the key is let go and pressed anew, and one held Down drops a second disc.
//   Here the server is asked to send repeats as presses alone (XKB's
//   detectable auto-repeat), so a release is only ever the key's own.
// - It says nothing of why it cannot start. Here a display that is not there,
//   and one that refused the library's connection, are named.
// - It shows nothing to a screen reader. Here the game's lines reach one
//   through the desktop's accessibility bus (AccessibleX11.cpp).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <signal.h>
#include <unistd.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "AccessibleX11.h"
#include "Desktop.h"
#include "Language.h"
#include "Scale.h"
#include "ThreadProbe.h"

namespace {

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal that asked the game to end, 0 while none has. Written by the handler.
std::atomic<int> stopSignal{0};

// The lines for a display or a window lost, in the player's language: made
// at the start, as Xlib's handlers below must end the process at once.
std::string lostDisplayLine;
std::string lostWindowLine;

// Writes `line` to standard error with the one call that is safe anywhere.
void WriteFailure(const std::string& line) {
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written; // nothing more can be done about a failed write here
}
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : stopSignals)
        sigaddset(&set, s);
    return set;
}

// Async-signal-safe: a lock-free store and nothing else.
void RememberStop(int signal) {
    stopSignal.store(signal);
}

// Replaces the handlers the library installed in allegro_init.
void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = RememberStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : stopSignals)
        sigaction(s, &action, nullptr);
}

// Xlib calls this when the connection to the server is gone; it must not return.
// It may run on the library's input thread while the main thread draws, so it
// ends the process with _exit: the library's atexit teardown would touch the
// dead connection and the bitmaps the main thread is using.
int LostDisplay(Display*) {
    // The screen reader's side thread has a connection of its own, which
    // learns of the loss at the same moment: one line is said, once.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set())
        for (;;)
            pause();
    WriteFailure(lostDisplayLine);
    _exit(1);
}

// Xlib calls this when the server refuses a request. Xlib's own handler prints
// the error and calls exit(), which hangs (see LostDisplay). A window taken
// away while the connection stays (another client destroyed it, or the
// Wayland compositor under XWayland went away) makes the next drawing fail
// with BadDrawable or BadWindow on our window: the game ends then as on a lost
// display. Any other error leaves the game running; the request is simply lost,
// and so is any error on the screen reader's own connection, which only
// watches the focus.
int RequestFailed(Display* display, XErrorEvent* error) {
    if (display != _xwin.display)
        return 0;
    bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    XID id = error->resourceid;
    bool ours =
        id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
    if (!gone || !ours)
        return 0;
    WriteFailure(lostWindowLine);
    _exit(1);
}

// The library's input thread reads X events and moves its pointer under the
// library's own lock (XLOCK), so this does all under it too. The move goes
// through the mouse driver's handler, as the library's own for an entry does:
// by the distance from where the library has its pointer.
void TakePointerPosition() {
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int buttons;
    XLOCK();
    _xwin.mouse_warped = 0; // no warps, and motion read where the pointer is
    Bool onScreen =
        XQueryPointer(_xwin.display, _xwin.window, &root, &child, &rootX, &rootY, &x, &y, &buttons);
    if (onScreen && x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H && _xwin_mouse_interrupt)
        _xwin_mouse_interrupt(x - _mouse_x, y - _mouse_y, 0, 0, _mouse_b);
    XUNLOCK();
}

// Asks the server for a held key's repeats as presses alone, on the library's
// connection, where the keys arrive: the choice is each connection's own.
// Under XLOCK, as the library's input thread reads that connection.
void AskForRepeatsAsPresses() {
    XLOCK();
    Bool supported = False;
    XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
    XUNLOCK();
}

// One icon as _NET_WM_ICON wants it: width, height, then the pixels as ARGB,
// row by row, each in a long (Xlib's format-32 properties are longs).
void AppendIcon(std::vector<unsigned long>& data, BITMAP* icon, int clear) {
    data.push_back(icon->w);
    data.push_back(icon->h);
    for (int y = 0; y < icon->h; y++)
        for (int x = 0; x < icon->w; x++) {
            int p = getpixel(icon, x, y);
            unsigned long argb = 0xff000000ul | (unsigned long)getr32(p) << 16 |
                                 (unsigned long)getg32(p) << 8 | (unsigned long)getb32(p);
            data.push_back(p == clear ? 0 : argb);
        }
}

// The desktop's Xft.dpi from the resource database that the session loaded
// onto the display (with xrdb); empty when it holds none. Under XLOCK.
std::string XftDpi() {
    const char* resources = XResourceManagerString(_xwin.display);
    if (!resources)
        return "";
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return "";
    char* type = nullptr;
    XrmValue value = {0, nullptr};
    std::string dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi.assign(value.addr, std::find(value.addr, value.addr + value.size, '\0'));
    XrmDestroyDatabase(database);
    return dpi;
}

struct Area {
    int width, height;
};

int ClampToInt(long value) {
    return int(std::clamp<long>(value, 0, INT_MAX));
}

// What the window manager leaves to windows beside its panels and docks
// (_NET_WORKAREA; the first desktop's, as window managers give every desktop
// the same), or the whole screen where it does not say. Under XLOCK.
Area WorkArea() {
    Display* display = _xwin.display;
    Area area = {DisplayWidth(display, _xwin.screen), DisplayHeight(display, _xwin.screen)};
    Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workArea == None)
        return area;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, _xwin.screen), workArea, 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const long* box = reinterpret_cast<const long*>(data); // x, y, width, height
        area = {ClampToInt(box[2]), ClampToInt(box[3])};
    }
    if (data)
        XFree(data);
    return area;
}

} // namespace

// The library's threads are made in allegro_init and inherit this mask, so the
// stop signals reach only the main thread, and only once our handlers are in:
// one that comes during start-up waits until then instead of meeting the
// library's handler.
// The class must be known before the window is made: the library gives it to
// the window when it creates it.
void DesktopStart() {
    lostDisplayLine = std::string(_("kandrel: lost the connection to the display")) + "\n";
    lostWindowLine = std::string(_("kandrel: lost the window on the display")) + "\n";
    sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    xwin_set_window_name("kandrel", "Kandrel");
}

// The library's input thread reads X events under XLOCK, so the questions
// to the server take that lock too.
int DesktopScale(int width, int height) {
    XLOCK();
    std::string dpi = XftDpi();
    Area area = WorkArea();
    XUNLOCK();
    return ScaleForDpi(dpi.c_str(), width, height, area.width, area.height);
}

// The screen reader's side thread starts while the stop signals are still
// blocked, so that it, and the threads GLib starts from it, never take one.
void DesktopSetUpWindow() {
    // The window manager's window, as the focus goes to it; the library draws
    // into a child of it.
    AccessibleStart(DisplayString(_xwin.display), _xwin.wm_window ? _xwin.wm_window : _xwin.window);
    CatchStopSignals();
    sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    XSetIOErrorHandler(LostDisplay);
    XSetErrorHandler(RequestFailed);
    AskForRepeatsAsPresses();
    TakePointerPosition();
}

void DesktopSetIcon(BITMAP* const* icons, int count, int clear) {
    std::vector<unsigned long> data;
    for (int i = 0; i < count; i++)
        if (icons[i])
            AppendIcon(data, icons[i], clear);
    XLOCK();
    // The library draws into a child of the window that the window manager
    // sees; the icon belongs on the latter.
    Window top = _xwin.wm_window ? _xwin.wm_window : _xwin.window;
    Atom netWmIcon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
    XChangeProperty(_xwin.display, top, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
    XFlush(_xwin.display);
    XUNLOCK();
}

bool DesktopStopRequested() {
    return stopSignal.load() != 0;
}

// The library tells no missing display from other failures (a thread it
// cannot start, say), so the display is tried here once more. The library
// starts its thread before it opens the display, and once the display is open
// nothing else in its start can fail (src/x/xsystem.c in its source). So when
// the display opens now and a thread starts, the display refused the library a
// moment ago: an X server refuses clients while it resets, which it does when
// its last client leaves (unless started with -noreset).
const char* DesktopNoDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return N_("no display (is DISPLAY set to a running X server?)");
    XCloseDisplay(display);
    if (NoThreadReason())
        return nullptr; // the game names the thread it could not have
    return N_("the display refused the connection");
}

void DesktopFailure(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

// The library is closed first, while the process still runs normally; then the
// signal's default action, put back here, ends the process by that signal.
void DesktopEnd(int) {
    AccessibleStop();
    int signal = stopSignal.load();
    if (signal == 0)
        return;
    allegro_exit();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// The desktop's accessibility bus has no way to mark a span's language: the
// German words are said with the rest.
void DesktopSay(const char* line, const char*, int, int) {
    AccessibleSay(line);
}
