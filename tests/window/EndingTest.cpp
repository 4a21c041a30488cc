// The ways a running game can be ended from outside, in a real X server: a
// stop signal (Ctrl-C in a terminal, a kill, a closed terminal), an X server
// that goes away and a window that is taken away. And where the first click lands when the window
// opens under a pointer that does not move, and that the opening game leaves a
// moving pointer alone.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"

namespace {

// Generous: the sanitizer builds start and run the game several times slower.
const double startSeconds = 20;

// What a game is doing when the end comes; each run of a signal takes the next.
enum class Moment { Idle, JustClicked, SpaceHeld };
const Moment moments[] = {Moment::Idle, Moment::JustClicked, Moment::SpaceHeld};

const char* Describe(Moment m) {
    switch (m) {
    case Moment::Idle:
        return "idle";
    case Moment::JustClicked:
        return "just after a click";
    case Moment::SpaceHeld:
        return "while Space is held";
    }
    return "?";
}

void StartGame(GameWindow& w) {
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    ASSERT_TRUE(w.StartGame(KANDREL_PATH, &why)) << why;
    ASSERT_TRUE(w.WaitForWindow(startSeconds, &why)) << why;
}

void Reach(GameWindow& w, Moment m) {
    if (m == Moment::JustClicked) {
        w.Click(CellX(3), 20);
    } else if (m == Moment::SpaceHeld) {
        // The game stands still in its wait for Space to come up: no frame is
        // drawn, so the sparks of the cursor trail, which move in every frame,
        // stop where they are. A third of a second is some twenty frames.
        w.KeyDown(XK_space);
        Shot last;
        auto since = std::chrono::steady_clock::now();
        bool still = w.WaitFor(
            [&](const Shot& s) {
                auto now = std::chrono::steady_clock::now();
                if (s.px != last.px) {
                    last = s;
                    since = now;
                }
                return now - since >= std::chrono::milliseconds(300);
            },
            10);
        ASSERT_TRUE(still) << "the picture goes on changing: the game is not waiting for Space";
    }
}

// A crash or a sanitizer's report shows on standard error.
void ExpectQuietStderr(const std::string& err) {
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("Shutting down Allegro"), std::string::npos) << err;
}

TEST(Ending, StopSignalEndsTheGameCleanlyAndThenByThatSignal) {
    // The fault this guards against was a race with the drawing thread: each
    // signal is sent several times, at different moments of play.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (Moment m : moments) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", " + Describe(m));
            GameWindow w;
            ASSERT_NO_FATAL_FAILURE(StartGame(w));
            ASSERT_NO_FATAL_FAILURE(Reach(w, m));
            w.SignalGame(signal);
            int status = 0;
            ASSERT_TRUE(w.WaitForExit(15, &status)) << "the game did not end";
            // A shell reports this as 128 + the signal's number (130, 143, 129).
            ASSERT_TRUE(WIFSIGNALED(status))
                << "ended with status " << WEXITSTATUS(status) << ": " << w.GameStderr();
            EXPECT_EQ(WTERMSIG(status), signal) << w.GameStderr();
            EXPECT_FALSE(WCOREDUMP(status));
            ExpectQuietStderr(w.GameStderr());
        }
    }
}

// The game ends at once from whichever thread notices the lost server. A worker
// that has finished but not yet been waited for is then no leak (the process is
// gone), yet ThreadSanitizer would report it; it keeps its other checks.
class NoThreadLeakReports {
  public:
    NoThreadLeakReports() {
        const char* old = getenv("TSAN_OPTIONS");
        saved = old ? old : "";
        had = old != nullptr;
        setenv("TSAN_OPTIONS", (saved + " report_thread_leaks=0").c_str(), 1);
    }
    ~NoThreadLeakReports() {
        if (had)
            setenv("TSAN_OPTIONS", saved.c_str(), 1);
        else
            unsetenv("TSAN_OPTIONS");
    }

  private:
    std::string saved;
    bool had;
};

// Takes the game's display, window or compositor away with takeAway and
// expects the game to end by itself within the time, with status 1; `seconds`
// is how long that took. What it wrote is the caller's to check.
void ExpectStatusOneAfter(GameWindow& w, void (GameWindow::*takeAway)(), double* seconds) {
    auto gone = std::chrono::steady_clock::now();
    (w.*takeAway)();
    int status = 0;
    // Within a second in the plain build; the sanitizer builds get more room.
    ASSERT_TRUE(w.WaitForExit(10, &status)) << "the game hangs";
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
    ASSERT_TRUE(WIFEXITED(status))
        << "killed by signal " << WTERMSIG(status) << ": " << w.GameStderr();
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Takes the display or the window away under a running game at three moments,
// with takeAway, and expects the game to end within the time with status 1 and
// exactly `message` on standard error: one line of ours, no Xlib dump, no hang.
void ExpectEndWithStatusOne(void (GameWindow::*takeAway)(), const std::string& message) {
    NoThreadLeakReports quiet;
    double slowest = 0;
    for (Moment m : {Moment::Idle, Moment::JustClicked, Moment::Idle}) {
        SCOPED_TRACE(Describe(m));
        GameWindow w;
        ASSERT_NO_FATAL_FAILURE(StartGame(w));
        ASSERT_NO_FATAL_FAILURE(Reach(w, m));
        double seconds = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectStatusOneAfter(w, takeAway, &seconds));
        EXPECT_EQ(w.GameStderr(), message);
        slowest = std::max(slowest, seconds);
    }
    ::testing::Test::RecordProperty("slowest_seconds", std::to_string(slowest));
}

TEST(Ending, LostDisplayEndsTheGameWithAMessageAndStatusOne) {
    ExpectEndWithStatusOne(&GameWindow::KillServer,
                           "kandrel: lost the connection to the display\n");
}

// The connection stays but the window is gone: every drawing request fails.
// The game must end as on a lost display, not hang in Xlib's exit().
TEST(Ending, WindowTakenAwayEndsTheGameWithAMessageAndStatusOne) {
    ExpectEndWithStatusOne(&GameWindow::DestroyGameWindow,
                           "kandrel: lost the window on the display\n");
}

// A Wayland session that ends takes XWayland's windows and then XWayland with
// it; whichever the game notices first, it ends as on a lost display.
TEST(Ending, WaylandCompositorThatExitsEndsTheGameWithAMessageAndStatusOne) {
    NoThreadLeakReports quiet;
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartWaylandSession(&why)) << why;
    ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
    double seconds = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectStatusOneAfter(w, &GameWindow::StopCompositor, &seconds));
    std::string err = w.GameStderr();
    EXPECT_EQ(err.rfind("kandrel: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("message", err);
}

TEST(Ending, FirstClickWithoutMotionLandsInTheColumnUnderThePointer) {
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    // Over column 6 before the window opens, and still from then on.
    const int x = CellX(6);
    const int y = 20;
    w.MoveTo(x, y);
    ASSERT_TRUE(w.StartGame(KANDREL_PATH, &why)) << why;
    ASSERT_TRUE(w.WaitForWindow(startSeconds, &why)) << why;
    EXPECT_TRUE(w.WaitFor([&](const Shot& s) { return CursorSide(s, x, y) == Cell::Red; }, 5))
        << "the cursor disc is not under the pointer";

    w.Press(1);
    PauseMs(80);
    w.Release(1);
    Shot s;
    EXPECT_TRUE(
        w.WaitFor([](const Shot& s) { return ReadCell(s, 6, 0, false) == Cell::Red; }, 20, &s))
        << "no red disc in column 6";
    for (int column = 0; column < 6; column++)
        EXPECT_NE(ReadCell(s, column, 0, false), Cell::Red) << "red disc in column " << column;
}

// The hand moves the pointer over the window while the game starts and the
// window opens; at no time may the pointer be anywhere else than where the
// hand put it (no warp to the window's centre, none to the library's idea of
// where the pointer is). Under XWayland a program's warp locks the pointer.
TEST(Opening, ThePointerStaysWhereTheHandPutsIt) {
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    w.MoveTo(100, 200);
    ASSERT_TRUE(w.StartGame(KANDREL_PATH, &why)) << why;
    // Small steps to and fro over the board (with no window manager the
    // window's corner is the screen's) until the window is mapped, then on for
    // more than half a second after its first frame.
    int moves = 0;
    auto Step = [&]() {
        const int x = 100 + 3 * (moves % 50);
        w.MoveTo(x, 200);
        moves++;
        PauseMs(10);
        int atX = -1, atY = -1;
        w.PointerAt(&atX, &atY);
        EXPECT_TRUE(atX == x && atY == 200) << "after " << moves << " moves the pointer is at ("
                                            << atX << ", " << atY << "), not at (" << x << ", 200)";
        return atX == x && atY == 200;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(startSeconds);
    while (!w.WindowMapped() && std::chrono::steady_clock::now() < deadline && w.GameRunning())
        for (int i = 0; i < 5; i++)
            ASSERT_TRUE(Step());
    ASSERT_TRUE(w.WaitForWindow(startSeconds, &why)) << why;
    for (int i = 0; i < 60; i++)
        ASSERT_TRUE(Step()) << "with the window open";
    w.TapKey(XK_Escape);
    int status = 0;
    ASSERT_TRUE(w.WaitForExit(15, &status)) << "the game did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << w.GameStderr();
}

} // namespace
