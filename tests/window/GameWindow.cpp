// The X side of the window tests: a private Xvfb, the game as a child process,
// real input through XTest and the window's pixels through XGetImage.
#include "GameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The game's window may vanish between two requests (it is closing); such an
// error must not end the test process as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Waits up to the deadline for pid to end; true with its status if it did.
bool ReapBefore(pid_t pid, Clock::time_point deadline, int* status) {
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        PauseMs(5);
    }
}

// Ends a child for good: a polite signal first, then SIGKILL, always reaped.
void KillAndReap(pid_t pid, int signal) {
    int status = 0;
    kill(pid, signal);
    if (!ReapBefore(pid, After(2.0), &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

// fork + exec with stdout and stderr sent to the given files (or /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outPath, const std::string& errPath, int keepFd) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls from here to exec.
    int in = open("/dev/null", O_RDONLY);
    int out =
        open(outPath.empty() ? "/dev/null" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err =
        open(errPath.empty() ? "/dev/null" : errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd = 3; fd < 1024; fd++)
        if (fd != keepFd)
            close(fd);
    execve(args[0], args.data(), envp.data());
    _exit(127);
}

} // namespace

std::vector<std::string> GameCommand(const std::string& path) {
    const char* command = getenv("KANDREL_GAME_COMMAND");
    if (!command || !*command)
        return {path};
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> EnvironmentWithDisplay(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempPath() {
    char name[] = "/tmp/kandrel-window-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return "";
    close(fd);
    return name;
}

bool IsGameTitle(Display* display, Window w) {
    char* name = nullptr;
    bool yes = XFetchName(display, w, &name) && name && strcmp(name, "Kandrel") == 0;
    if (name)
        XFree(name);
    return yes;
}

} // namespace

void PauseMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Rgb Shot::At(int x, int y) const {
    uint32_t p = px[y * w + x];
    return Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

bool Shot::Is(int x, int y, Rgb c) const {
    Rgb p = At(x, y);
    return p.r == c.r && p.g == c.g && p.b == c.b;
}

GameWindow::~GameWindow() {
    StopGame();
    StopServer();
    if (!stderrPath.empty())
        unlink(stderrPath.c_str());
    std::error_code ignored;
    if (!runtimeDir.empty())
        std::filesystem::remove_all(runtimeDir, ignored);
    if (!copyDir.empty())
        std::filesystem::remove_all(copyDir, ignored);
}

bool GameWindow::StartServer(std::string* why, const ScreenSetup& setup) {
    screen = setup;
    int fds[2];
    if (pipe(fds) != 0) {
        *why = "no pipe for -displayfd";
        return false;
    }
    std::string size = std::to_string(setup.width) + "x" + std::to_string(setup.height) + "x24";
    // -noreset: a server resets when its last client leaves, and refuses
    // clients while it does; a game started just then would fail to start.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                     "-screen",       "0",          size,
                                     "-nolisten",     "tcp",        "-noreset"};
    xvfb = Spawn(argv, EnvironmentWithDisplay(""), "", "", fds[1]);
    close(fds[1]);

    // Xvfb writes its display number and a newline once it accepts connections.
    std::string number;
    Clock::time_point deadline = After(10.0);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[16];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, size_t(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb did not report a display (is the package xvfb installed?)";
        return false;
    }
    displayName = ":" + number.substr(0, number.find('\n'));

    display = XOpenDisplay(displayName.c_str());
    if (!display) {
        *why = "cannot connect to Xvfb on " + displayName;
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    // The library follows the pointer by its motion from where it was last seen and
    // takes its true position only when it enters the window. Keep it outside the
    // window until the first move, so that the first move enters it.
    MoveTo(setup.width - 1, setup.height - 1);
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        *why = "the X server has no XTest extension";
        return false;
    }
    // The server keeps the root window's properties (-noreset), and the test's
    // own connection stays besides, so what is set here stays too.
    if (!setup.resources.empty() && !LoadResources(why))
        return false;
    SetWorkArea();
    gameDisplay = display;
    gameDisplayName = displayName;
    return true;
}

// As a desktop's session does at its start: xrdb merges the lines into the
// RESOURCE_MANAGER property of the root window (no C preprocessor needed).
bool GameWindow::LoadResources(std::string* why) {
    std::string path = TempPath();
    {
        std::ofstream out(path);
        out << screen.resources << "\n";
    }
    pid_t xrdb = Spawn({"/usr/bin/xrdb", "-display", displayName, "-nocpp", "-merge", path},
                       EnvironmentWithDisplay(displayName), "", "", -1);
    int status = 0;
    bool ended = ReapBefore(xrdb, After(10.0), &status);
    unlink(path.c_str());
    if (!ended)
        KillAndReap(xrdb, SIGKILL);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "xrdb could not load the resources (is the package x11-xserver-utils installed?)";
        return false;
    }
    return true;
}

// The work area as a window manager announces it: x, y, width and height for
// the one desktop there is.
void GameWindow::SetWorkArea() {
    if (screen.workWidth <= 0 || screen.workHeight <= 0)
        return;
    long area[4] = {0, 0, screen.workWidth, screen.workHeight};
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(display, False);
}

namespace {

// The test's own environment for weston: its display is the Xvfb, its runtime
// folder a private one, and no Wayland session of the test's own is passed on.
std::vector<std::string> WestonEnvironment(const std::string& display,
                                           const std::string& runtimeDir) {
    std::vector<std::string> env;
    for (const std::string& e : EnvironmentWithDisplay(display))
        if (e.rfind("XDG_RUNTIME_DIR=", 0) != 0 && e.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(e);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    return env;
}

} // namespace

// The kiosk shell has no panel or launcher that a stray click could hit. The
// headless backend would not do: it has no input seat, and XTest pointer
// motion crashes its XWayland.
bool GameWindow::StartWaylandSession(std::string* why) {
    if (!StartServer(why))
        return false;
    char dir[] = "/tmp/kandrel-wayland-XXXXXX"; // mkdtemp makes it 0700, as Wayland wants
    if (!mkdtemp(dir)) {
        *why = "no runtime folder for weston";
        return false;
    }
    runtimeDir = dir;
    const std::string log = runtimeDir + "/weston.log";
    weston = Spawn({"/usr/bin/weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so",
                    "--use-pixman", "--xwayland", "--width=800", "--height=600", "--socket=kandrel",
                    "--idle-time=0", "--no-config", "--log=" + log},
                   WestonEnvironment(displayName, runtimeDir), "", runtimeDir + "/weston.err", -1);

    // weston names XWayland's display in its log once it listens there;
    // XWayland itself starts with the first client.
    const std::string listening = "xserver listening on display ";
    Clock::time_point deadline = After(10.0);
    std::string text;
    size_t at = std::string::npos;
    while ((at = text.find(listening)) == std::string::npos && Clock::now() < deadline) {
        int status;
        if (waitpid(weston, &status, WNOHANG) == weston) {
            weston = -1;
            *why = "weston ended at once (are the packages weston and xwayland installed?): " +
                   ReadFile(runtimeDir + "/weston.err") + ReadFile(log);
            return false;
        }
        PauseMs(20);
        text = ReadFile(log);
    }
    if (at == std::string::npos) {
        *why = "weston started no XWayland: " + text;
        return false;
    }
    gameDisplayName = text.substr(at + listening.size());
    gameDisplayName = gameDisplayName.substr(0, gameDisplayName.find_first_of(" \n"));
    gameDisplay = XOpenDisplay(gameDisplayName.c_str());
    if (!gameDisplay) {
        *why = "cannot connect to XWayland on " + gameDisplayName + ": " + ReadFile(log);
        return false;
    }
    return true;
}

namespace {

// True when some process runs with uid as its real user.
bool UidInUse(uid_t uid) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            unsigned real = 0;
            if (std::sscanf(line.c_str(), "Uid: %u", &real) == 1) {
                if (real == uid)
                    return true;
                break;
            }
        }
    }
    return false;
}

// A uid above the ordinary users' with no process of its own, so that the
// thread limit counts the game's threads alone.
uid_t FreshUid() {
    const uid_t first = 61000;
    const uid_t count = 2000;
    for (uid_t i = 0; i < count; i++) {
        uid_t uid = first + (uid_t(getpid()) + i) % count;
        if (!UidInUse(uid))
            return uid;
    }
    return 0;
}

} // namespace

bool GameWindow::LimitThreads(const std::string& path, int threads, std::string* why) {
    if (geteuid() != 0) {
        *why = "running the game as another user takes root";
        return false;
    }
    std::error_code error;
    if (copyDir.empty()) {
        // The build folder may lie where that user cannot read (under /root, say).
        char dir[] = "/tmp/kandrel-limit-XXXXXX";
        if (!mkdtemp(dir)) {
            *why = "no folder for the copy of the game";
            return false;
        }
        copyDir = dir;
        namespace fs = std::filesystem;
        fs::permissions(copyDir, fs::perms(0755), error);
        if (!error)
            fs::copy_file(path, copyDir + "/kandrel", error);
        if (!error)
            fs::permissions(copyDir + "/kandrel", fs::perms(0755), error);
        if (error) {
            *why = "cannot copy " + path + ": " + error.message();
            return false;
        }
    }
    uid_t uid = FreshUid();
    if (uid == 0) {
        *why = "no free uid for the game";
        return false;
    }
    // The sanitizer builds meet two things under a tight limit that are not
    // the game's: LeakSanitizer checks with a thread of its own at the end, and
    // the library, when it cannot start its thread, destroys its mutex and then
    // locks it on its way out (src/unix/uthreads.c in its source), which
    // ThreadSanitizer reports. Both are set aside for these runs.
    const std::string suppressions = copyDir + "/library.supp";
    std::ofstream(suppressions) << "mutex:liballeg\n";
    std::filesystem::permissions(suppressions, std::filesystem::perms(0644), error);
    const char* asan = getenv("ASAN_OPTIONS");
    const char* tsan = getenv("TSAN_OPTIONS");
    const std::string id = std::to_string(uid);
    limited = {"/usr/bin/env",
               "ASAN_OPTIONS=" + std::string(asan ? asan : "") + " detect_leaks=0",
               "TSAN_OPTIONS=" + std::string(tsan ? tsan : "") + " suppressions=" + suppressions,
               "/usr/bin/prlimit",
               "--nproc=" + std::to_string(threads),
               "/usr/bin/setpriv",
               "--reuid=" + id,
               "--regid=" + id,
               "--clear-groups",
               "--",
               copyDir + "/kandrel"};
    return true;
}

bool GameWindow::StartGame(const std::string& path, std::string* why) {
    if (stderrPath.empty())
        stderrPath = TempPath();
    std::vector<std::string> command = limited.empty() ? GameCommand(path) : limited;
    game = Spawn(command, EnvironmentWithDisplay(gameDisplayName), "", stderrPath, -1);
    if (game < 0) {
        *why = "cannot start " + command[0];
        return false;
    }
    return true;
}

bool GameWindow::OpenGame(const std::string& path, double seconds, std::string* why) {
    const char* command = getenv("KANDREL_GAME_COMMAND");
    const int tries = command && *command ? 3 : 1;
    for (int attempt = 1;; attempt++) {
        if (!StartGame(path, why))
            return false;
        if (WaitForWindow(seconds, why))
            return true;
        XWindowAttributes a;
        bool shown = window && XGetWindowAttributes(gameDisplay, window, &a) && a.width == 560 &&
                     a.height == 480;
        if (shown || attempt == tries)
            return false;
        printf("The game showed no 560 x 480 \"Kandrel\" window (%s); starting it again (%d of "
               "%d).\n",
               why->c_str(), attempt + 1, tries);
        fflush(stdout);
        StopGame();
    }
}

namespace {

std::vector<Window> Children(Display* display, Window parent) {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> all;
    if (XQueryTree(display, parent, &root, &up, &children, &count) && children)
        all.assign(children, children + count);
    if (children)
        XFree(children);
    return all;
}

// The mapped child of parent that is titled "Kandrel", or 0.
Window TitledChild(Display* display, Window parent) {
    for (Window w : Children(display, parent)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
            IsGameTitle(display, w))
            return w;
    }
    return 0;
}

} // namespace

// Without a window manager the game's window is a mapped child of the root.
// In the Wayland session weston's window manager puts it into a frame, and
// makes it larger than the board; the library draws into a child window of
// the board's size at its top left corner, and that one is read.
Window GameWindow::FindGameWindow() {
    Window root = DefaultRootWindow(gameDisplay);
    if (weston < 0)
        return TitledChild(gameDisplay, root);
    for (Window frame : Children(gameDisplay, root)) {
        Window titled = TitledChild(gameDisplay, frame);
        if (titled) {
            std::vector<Window> board = Children(gameDisplay, titled);
            return board.empty() ? 0 : board[0];
        }
    }
    return 0;
}

bool GameWindow::WindowMapped() {
    if (!window)
        window = FindGameWindow();
    return window != 0;
}

bool GameWindow::WaitForWindow(double seconds, std::string* why) {
    Clock::time_point deadline = After(seconds);
    while (!window && Clock::now() < deadline) {
        if (!GameRunning()) {
            *why = "the game ended before its window appeared: " + GameStderr();
            return false;
        }
        window = FindGameWindow();
        if (!window)
            PauseMs(20);
    }
    if (!window) {
        *why = "no mapped window titled \"Kandrel\" appeared";
        return false;
    }
    Window child;
    XTranslateCoordinates(gameDisplay, window, DefaultRootWindow(gameDisplay), 0, 0, &originX,
                          &originY, &child);
    // With no window manager the keys go where the pointer is; give them to the
    // game's window whatever the pointer does. weston gives it the keys itself.
    if (weston < 0)
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // The first frame is there once the grid line between columns 0 and 1 is
    // (on a window twice or three times the size, that many times further).
    bool drawn = WaitFor(
        [](const Shot& s) {
            int k = std::max(1, s.w / 560);
            return s.w >= 560 && s.h >= 480 && s.Is(79 * k, 300 * k, Rgb{255, 255, 255});
        },
        std::chrono::duration<double>(deadline - Clock::now()).count());
    if (!drawn) {
        *why = "the window shows no grid";
        return false;
    }
    if (weston > 0 && !FindPointerOrigin(deadline)) {
        *why = "the cursor disc does not show where the pointer is";
        return false;
    }
    return true;
}

namespace {

// The middle of the pure red pixels, which the red cursor disc (33 pixels
// across) makes up all but a few of: the sparks are rarely pure red.
bool RedDiscAt(const Shot& s, int* x, int* y) {
    std::vector<int> xs, ys;
    for (int py = 0; py < s.h; py++)
        for (int px = 0; px < s.w; px++)
            if (s.Is(px, py, Rgb{255, 0, 0})) {
                xs.push_back(px);
                ys.push_back(py);
            }
    if (xs.size() < 600)
        return false;
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    *x = xs[xs.size() / 2];
    *y = ys[ys.size() / 2];
    return true;
}

} // namespace

// Under weston the Xvfb's pointer does not reach the game where XWayland
// places its window: in the kiosk shell it lands 64 pixels right of and below
// the place that the window's own position gives, and the picture (and on
// some machines elsewhere again). Where it lands is therefore found by
// pointing: out of weston's window and back in at a point, where the red
// cursor disc then settles, and a known step on from there, which the disc
// must follow. A disc that merely stands still may stand where an entry
// before the pointing put it (weston maps the window under its own idea of
// the pointer, and passes that on as an entry), which would give a wrong origin.
bool GameWindow::FindPointerOrigin(Clock::time_point deadline) {
    const int x = 400, y = 350; // inside weston's 800 x 600 output, and on the board
    const int stepX = 40, stepY = 30;
    int beforeX = -1, beforeY = -1;
    RedDiscAt(Grab(), &beforeX, &beforeY);
    originX = 0;
    originY = 0;
    // Points at (px, py), from one pixel before it, and waits for the disc to
    // stand away from (fromX, fromY), in the same place in two pictures in a row.
    auto settle = [&](int px, int py, int fromX, int fromY, int* atX, int* atY) {
        MoveTo(px - 1, py - 1);
        PauseMs(30);
        MoveTo(px, py);
        int seenX = -1, seenY = -1;
        bool settled = WaitFor(
            [&](const Shot& s) {
                int nowX, nowY;
                if (!RedDiscAt(s, &nowX, &nowY))
                    return false;
                bool same = nowX == seenX && nowY == seenY;
                seenX = nowX;
                seenY = nowY;
                return same && (nowX != fromX || nowY != fromY);
            },
            1.0);
        *atX = seenX;
        *atY = seenY;
        return settled;
    };
    // Right after the window opens an entry is now and then not passed on: go
    // out and in again until the disc has followed the step.
    for (int attempt = 0; attempt < 5 && Clock::now() < deadline; attempt++) {
        MoveTo(1000, 700);
        PauseMs(30);
        int atX, atY, nextX, nextY;
        if (!settle(x, y, beforeX, beforeY, &atX, &atY))
            continue;
        beforeX = atX;
        beforeY = atY;
        if (!settle(x + stepX, y + stepY, atX, atY, &nextX, &nextY))
            continue;
        beforeX = nextX;
        beforeY = nextY;
        // One pixel either way: a picture may show the motion before the last.
        if (std::abs(nextX - atX - stepX) <= 1 && std::abs(nextY - atY - stepY) <= 1) {
            originX = x + stepX - nextX;
            originY = y + stepY - nextY;
            return true;
        }
    }
    return false;
}

void GameWindow::MoveTo(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), originX + x, originY + y, CurrentTime);
    XFlush(display);
}

void GameWindow::PointerAt(int* x, int* y) {
    Window root, child;
    int windowX, windowY;
    unsigned int buttons;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY,
                  &buttons);
    *x -= originX;
    *y -= originY;
}

void GameWindow::Press(int button) {
    XTestFakeButtonEvent(display, unsigned(button), True, CurrentTime);
    XFlush(display);
}

void GameWindow::Release(int button) {
    XTestFakeButtonEvent(display, unsigned(button), False, CurrentTime);
    XFlush(display);
}

void GameWindow::Click(int x, int y, int button) {
    MoveTo(x, y);
    // The library reads X events about every 10 ms and the game looks at the
    // button once a frame: give each state a few of both before the next.
    PauseMs(30);
    Press(button);
    PauseMs(80);
    Release(button);
    PauseMs(50);
}

void GameWindow::Tap(int x, int y, int button) {
    MoveTo(x, y);
    PauseMs(30);
    Press(button);
    Release(button);
    PauseMs(50);
}

void GameWindow::KeyDown(unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XFlush(display);
}

void GameWindow::KeyUp(unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XFlush(display);
}

int GameWindow::HoldKey(unsigned long keysym, int repeats, double seconds) {
    KeyCode code = XKeysymToKeycode(display, keysym);
    // The test's connection listens on the game's window too (key events go to
    // every client that asks for them there): what it hears, the game hears.
    XSelectInput(gameDisplay, window, KeyPressMask);
    XSync(gameDisplay, False);
    KeyDown(keysym);
    Clock::time_point deadline = After(seconds);
    int presses = 0;
    while (presses < 1 + repeats && Clock::now() < deadline) {
        PauseMs(10);
        XSync(gameDisplay, False);
        XEvent e;
        while (XCheckTypedWindowEvent(gameDisplay, window, KeyPress, &e))
            presses += e.xkey.keycode == code;
    }
    KeyUp(keysym);
    XSelectInput(gameDisplay, window, NoEventMask);
    XSync(gameDisplay, False);
    XEvent e;
    while (XCheckTypedWindowEvent(gameDisplay, window, KeyPress, &e)) {
    }
    return presses;
}

void GameWindow::TapKey(unsigned long keysym, int holdMs) {
    KeyDown(keysym);
    if (holdMs > 0)
        PauseMs(holdMs);
    KeyUp(keysym);
    PauseMs(50);
}

void GameWindow::SendClose() {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(gameDisplay, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(gameDisplay, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(gameDisplay, window, False, NoEventMask, &e);
    XFlush(gameDisplay);
}

Shot GameWindow::Grab() {
    Shot shot;
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(gameDisplay, window, &a))
        return shot;
    XImage* image = XGetImage(gameDisplay, window, 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.w = a.width;
    shot.h = a.height;
    shot.px.resize(size_t(shot.w) * size_t(shot.h));
    // Xvfb's 24-bit TrueColor screen keeps red, green and blue in the usual masks;
    // a pixel read straight from the rows is much cheaper than XGetPixel.
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                  image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
    for (int y = 0; y < shot.h; y++) {
        const char* row = image->data + size_t(y) * size_t(image->bytes_per_line);
        for (int x = 0; x < shot.w; x++) {
            uint32_t p;
            if (direct)
                memcpy(&p, row + 4 * x, 4);
            else
                p = uint32_t(XGetPixel(image, x, y));
            shot.px[size_t(y) * size_t(shot.w) + size_t(x)] = p & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return shot;
}

bool GameWindow::WaitFor(const std::function<bool(const Shot&)>& ok, double seconds, Shot* last) {
    Clock::time_point deadline = After(seconds);
    for (;;) {
        Shot s = Grab();
        bool yes = s.w > 0 && ok(s);
        if (last)
            *last = std::move(s);
        if (yes)
            return true;
        if (Clock::now() >= deadline)
            return false;
        PauseMs(10);
    }
}

bool GameWindow::WaitForExit(double seconds, int* status) {
    if (game < 0)
        return false;
    if (!ReapBefore(game, After(seconds), status))
        return false;
    game = -1;
    window = 0;
    return true;
}

bool GameWindow::GameRunning() {
    int status;
    if (game < 0)
        return false;
    if (waitpid(game, &status, WNOHANG) == game) {
        game = -1;
        return false;
    }
    return true;
}

std::string GameWindow::GameStderr() {
    return stderrPath.empty() ? "" : ReadFile(stderrPath);
}

void GameWindow::SignalGame(int signal) {
    if (game > 0)
        kill(game, signal);
}

// The test's own connection is closed first, so that Xlib here stays quiet.
void GameWindow::KillServer() {
    StopServer(SIGKILL);
    window = 0;
}

void GameWindow::DestroyGameWindow() {
    if (!window)
        return;
    XDestroyWindow(gameDisplay, window);
    XSync(gameDisplay, False);
    window = 0;
}

// The test's connection to XWayland goes first, so that Xlib here stays quiet
// when XWayland ends with weston.
void GameWindow::StopCompositor() {
    CloseGameDisplay();
    if (weston > 0)
        KillAndReap(weston, SIGTERM);
    weston = -1;
    window = 0;
}

void GameWindow::CloseGameDisplay() {
    if (gameDisplay && gameDisplay != display)
        XCloseDisplay(gameDisplay);
    gameDisplay = nullptr;
}

void GameWindow::StopGame() {
    if (game > 0)
        KillAndReap(game, SIGKILL);
    game = -1;
    window = 0;
}

void GameWindow::StopServer(int signal) {
    StopCompositor();
    if (display) {
        XCloseDisplay(display);
        display = nullptr;
    }
    if (xvfb > 0)
        KillAndReap(xvfb, signal);
    xvfb = -1;
}

bool RunProgram(const std::string& path, const std::vector<std::string>& env, double seconds,
                int* status, std::string* err) {
    std::string errPath = TempPath();
    pid_t pid = Spawn({path}, env, "", errPath, -1);
    bool ended = ReapBefore(pid, After(seconds), status);
    if (!ended)
        KillAndReap(pid, SIGKILL);
    *err = ReadFile(errPath);
    unlink(errPath.c_str());
    return ended;
}
