// The game as the Debian package installs it, started from the folder that
// tests/package/check.sh unpacked the package into: it opens its window, one
// click drops a red disc that the computer answers, and Esc ends it cleanly.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"

TEST(PackagedGame, OneClickIsAnsweredAndEscEndsWithStatusZero) {
    const char* program = std::getenv("KANDREL_PROGRAM");
    ASSERT_NE(program, nullptr) << "KANDREL_PROGRAM must name the unpacked usr/games/kandrel";

    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    ASSERT_TRUE(w.StartGame(program, &why)) << why;
    ASSERT_TRUE(w.WaitForWindow(20, &why)) << why << "\n" << w.GameStderr();
    ASSERT_TRUE(AlignPointer(w)) << "the cursor disc does not follow the pointer";

    Seen before;
    Park(w);
    ASSERT_TRUE(WaitForSeen(w, 10, &before)) << "the window cannot be read";
    ASSERT_EQ(before.board.Count(Cell::Empty), 42) << before.board.Describe();

    Seen after;
    ASSERT_TRUE(PlayColumn(w, 3, 20, &after, &why)) << why;
    EXPECT_EQ(after.board.cell[3][0], Cell::Red) << after.board.Describe();
    EXPECT_EQ(after.board.Count(Cell::Red), 1) << after.board.Describe();
    EXPECT_EQ(after.board.Count(Cell::Blue), 1) << after.board.Describe();
    EXPECT_EQ(after.toMove, Cell::Red);

    w.TapKey(XK_Escape);
    int status = 0;
    ASSERT_TRUE(w.WaitForExit(15, &status)) << "the game did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "the game was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << w.GameStderr();
}
