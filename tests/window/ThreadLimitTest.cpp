// The game on a machine that gives it few threads: run as an unprivileged user
// of its own under a limit on that user's threads (RLIMIT_NPROC), as a crowded
// or locked-down machine imposes. The computer must still answer, and a game
// that cannot start must say why in its own words, not blame the display. Also
// each of the other ways a start fails, and its line.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "Play.h"
#include "WindowTest.h"

namespace {

// What the system says when a user has no thread left.
const std::string noThreadLeft = std::strerror(EAGAIN);

// Starts the game under the lowest limit at which its window opens, counting
// up from a single thread; that limit leaves no room for the computer's worker.
void OpenUnderTheLowestLimit(GameWindow& w, int* limit) {
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    for (*limit = 1; *limit <= 16; ++*limit) {
        if (!w.LimitThreads(KANDREL_PATH, *limit, &why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(w.StartGame(KANDREL_PATH, &why)) << why;
        if (w.WaitForWindow(startSeconds, &why))
            return;
        ASSERT_FALSE(w.GameRunning()) << "neither a window nor an end: " << why;
    }
    FAIL() << "no window even with room for 16 threads: " << w.GameStderr();
}

TEST(ThreadLimit, ComputerAnswersWhenItsThreadCannotStart) {
    GameWindow w;
    int limit = 0;
    ASSERT_NO_FATAL_FAILURE(OpenUnderTheLowestLimit(w, &limit));
    if (::testing::Test::IsSkipped())
        return;
    RecordProperty("threads", limit);
    ASSERT_TRUE(AlignPointer(w)) << "the cursor disc does not follow the pointer";

    // Two moves: each gets its answer, the reason is told once.
    Seen after;
    std::string why;
    ASSERT_TRUE(PlayColumn(w, 3, answerSeconds, &after, &why)) << why;
    EXPECT_EQ(after.board.cell[3][0], Cell::Red) << after.board.Describe();
    EXPECT_EQ(after.board.Count(Cell::Blue), 1) << after.board.Describe();
    EXPECT_EQ(after.toMove, Cell::Red);
    ASSERT_TRUE(PlayColumn(w, 0, answerSeconds, &after, &why)) << why;
    EXPECT_EQ(after.board.cell[0][0], Cell::Red) << after.board.Describe();
    EXPECT_EQ(after.board.Count(Cell::Blue), 2) << after.board.Describe();
    EXPECT_EQ(after.toMove, Cell::Red);

    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
    EXPECT_EQ(w.GameStderr(), "kandrel: cannot start a thread for the computer (" + noThreadLeft +
                                  "); it thinks between frames instead\n");
}

// Each way the game cannot start, and the one line it says then.
TEST(StartUp, EachFailureNamesItsOwnCause) {
    const std::string noDisplay =
        "kandrel: cannot open the window: no display (is DISPLAY set to a running X server?)\n";
    // No DISPLAY at all, and one that names no server.
    for (std::string display : {"", ":4097"}) {
        SCOPED_TRACE("DISPLAY=" + display);
        int status = 0;
        std::string err;
        ASSERT_TRUE(RunProgram(KANDREL_PATH, EnvironmentWithDisplay(display), 15, &status, &err))
            << "still running";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(err, noDisplay);
    }

    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;

    // A display that refuses the library's connection, as a server does while
    // it resets, and answers the game's own question a moment later. The
    // sanitizers' runtime is not the first library then, which they allow.
    {
        SCOPED_TRACE("the first connection refused");
        std::vector<std::string> env;
        for (const std::string& e : EnvironmentWithDisplay(w.DisplayName()))
            if (e.rfind("LD_PRELOAD=", 0) != 0 && e.rfind("ASAN_OPTIONS=", 0) != 0)
                env.push_back(e);
        env.push_back("LD_PRELOAD=" REFUSE_FIRST_DISPLAY);
        const char* asan = getenv("ASAN_OPTIONS");
        env.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                      " verify_asan_link_order=0");
        int status = 0;
        std::string err;
        ASSERT_TRUE(RunProgram(KANDREL_PATH, env, 15, &status, &err)) << "still running";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(err, "kandrel: cannot open the window: the display refused the connection\n");
    }

    // A display that is there, and no thread for the library beside the main one.
    SCOPED_TRACE("one thread");
    if (!w.LimitThreads(KANDREL_PATH, 1, &why))
        GTEST_SKIP() << why;
    ASSERT_TRUE(w.StartGame(KANDREL_PATH, &why)) << why;
    int status = 0;
    ASSERT_TRUE(w.WaitForExit(15, &status)) << "still running";
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(w.GameStderr(), "kandrel: cannot open the window: the graphics library cannot start "
                              "(cannot start a thread: " +
                                  noThreadLeft + ")\n");
}

} // namespace
