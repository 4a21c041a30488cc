// Runs the real game on an X server of its own (Xvfb) and drives it the way a
// player does: pointer moves, held button presses and key presses sent through
// XTest, the picture read back from the window with XGetImage. Whatever happens
// in a test, the destructor kills and reaps the game and the server.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

// One picture of the game's window.
struct Shot {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px; // 0xRRGGBB, row after row

    Rgb At(int x, int y) const;
    bool Is(int x, int y, Rgb c) const;
};

// The X server's screen as a desktop sets it up before the game starts.
struct ScreenSetup {
    int width = 1024;
    int height = 768;
    // Lines that the session loads into the resource database with xrdb, as
    // desktops put their Xft.dpi there, e.g. "Xft.dpi: 192"; none when empty.
    std::string resources;
    // The work area that a window manager announces (_NET_WORKAREA, at 0, 0);
    // none when 0.
    int workWidth = 0;
    int workHeight = 0;
};

class GameWindow {
  public:
    GameWindow() = default;
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Starts Xvfb on a display number of its own choosing, with the screen set
    // up as asked, and connects to it.
    bool StartServer(std::string* why, const ScreenSetup& setup = ScreenSetup());
    // A Wayland session instead: Xvfb as above, and on it weston (x11 backend,
    // kiosk shell) with XWayland. The game runs on XWayland's display; pointer
    // and keys still go to the Xvfb, and reach the game through weston, as a
    // desktop's own devices do. Call instead of StartServer.
    bool StartWaylandSession(std::string* why);
    // Starts the program at path on that server, its stderr kept for GameStderr.
    // KANDREL_GAME_COMMAND in the environment, when set, is run instead (see GameCommand).
    bool StartGame(const std::string& path, std::string* why);
    // From the next StartGame on, the game runs as an unprivileged user of its
    // own, a uid that no process has, with room for `threads` threads of that
    // user (RLIMIT_NPROC, which counts the user's threads system-wide), as on a
    // crowded or locked-down machine. It runs a copy of the program that this
    // user can read. Needs root; false with the reason otherwise.
    bool LimitThreads(const std::string& path, int threads, std::string* why);
    // True once the game's window is mapped; it does not wait.
    bool WindowMapped();
    // Waits until the game's window is mapped and its first frame (the grid) is drawn.
    bool WaitForWindow(double seconds, std::string* why);
    // StartGame and WaitForWindow. A game run through Wine (KANDREL_GAME_COMMAND)
    // at times never gets its window up; when no 560 x 480 window appeared in
    // time it is started again, at most twice, and the test's output says so.
    // Once the window has shown, a failure is final.
    bool OpenGame(const std::string& path, double seconds, std::string* why);

    // x and y count from the window's top left corner once the window is there.
    void MoveTo(int x, int y);
    // Where the X server has the pointer, counted as MoveTo counts.
    void PointerAt(int* x, int* y);
    // Press, hold, release, as a hand clicks: the frames see the button down.
    void Click(int x, int y, int button = 1);
    // Press and release sent back to back, with no pause between them, as
    // on-screen mice and switch-access tools click: both fall between two frames.
    void Tap(int x, int y, int button = 1);
    void Press(int button);
    void Release(int button);
    // keysym from X11/keysym.h, e.g. XK_space, XK_Escape. holdMs 0 sends the
    // press and the release back to back.
    void TapKey(unsigned long keysym, int holdMs = 80);
    void KeyDown(unsigned long keysym);
    void KeyUp(unsigned long keysym);
    // Holds keysym down until the server's own autorepeat has sent `repeats`
    // repeats of it to the game's window, or `seconds` have passed; then lets
    // it go. Returns how many presses of the key reached the window: 1 on a
    // server without autorepeat. (The server drops a press that XTest sends
    // for a key already down, so the repeats cannot be sent from here.)
    int HoldKey(unsigned long keysym, int repeats, double seconds);
    // Asks the window to close as a window manager's close button does.
    void SendClose();

    Shot Grab();
    // Grabs pictures until one satisfies ok or the time is up; the last one lands in *last.
    bool WaitFor(const std::function<bool(const Shot&)>& ok, double seconds, Shot* last = nullptr);

    // True once the game has ended within the time; *status is waitpid's status.
    bool WaitForExit(double seconds, int* status);
    bool GameRunning();
    std::string GameStderr();
    // Sends a signal to the running game, as a terminal or a session manager does.
    void SignalGame(int signal);
    // Kills the X server under the game, as a display that goes away does.
    void KillServer();
    // The X display the test's server runs, e.g. ":5", and the game's top-level
    // window on it (0 until WaitForWindow has found it): for X tools such as xprop.
    const std::string& DisplayName() const { return displayName; }
    Window TopWindow() const { return window; }
    // Destroys the game's window from the test's own connection, as another
    // client or a Wayland compositor that goes away does; the connection stays.
    void DestroyGameWindow();
    // Ends weston under the game, as a Wayland session that ends does.
    void StopCompositor();

  private:
    pid_t xvfb = -1;
    pid_t game = -1;
    // The Xvfb: where input goes, and where the game's window is, unless a
    // Wayland session puts it on XWayland (gameDisplay).
    Display* display = nullptr;
    std::string displayName;
    Display* gameDisplay = nullptr;
    std::string gameDisplayName;
    pid_t weston = -1;
    std::string runtimeDir; // weston's XDG_RUNTIME_DIR, its log and its socket
    Window window = 0;
    std::string stderrPath;
    ScreenSetup screen;
    // Where the window's top left corner is on the screen: (0, 0) for the game
    // on Linux, which no window manager moves, but Windows programs centre theirs.
    int originX = 0;
    int originY = 0;
    // LimitThreads: the command that runs the game under the limit, and the
    // folder that holds the copy of the program.
    std::vector<std::string> limited;
    std::string copyDir;

    Window FindGameWindow();
    bool LoadResources(std::string* why);
    void SetWorkArea();
    bool FindPointerOrigin(std::chrono::steady_clock::time_point deadline);
    void StopGame();
    void StopServer(int signal = SIGTERM);
    void CloseGameDisplay();
};

// Sleeps for ms milliseconds; for the pacing of input only, never to wait for a result.
void PauseMs(int ms);

// The program and its arguments that start the game: the words of
// KANDREL_GAME_COMMAND when it is set (e.g. "wine /path/to/kandrel.exe"; words
// are split at spaces), otherwise path alone.
std::vector<std::string> GameCommand(const std::string& path);

// The test's own environment with DISPLAY set to display, or without DISPLAY when it is empty.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display);

// Runs path with the given environment and no X server; true when it ended within
// the time, with its status and its standard error.
bool RunProgram(const std::string& path, const std::vector<std::string>& env, double seconds,
                int* status, std::string* err);
