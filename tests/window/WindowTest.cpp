// The real program in a real X window: every test starts its own Xvfb and
// `kandrel`, plays with real pointer and key events and checks the pixels.
// scripts/windows.sh runs some of them against kandrel.exe under Wine, through
// KANDREL_GAME_COMMAND (see GameWindow.h).
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "WindowTest.h"

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"

void ExpectCleanExit(GameWindow& w) {
    int status = 0;
    ASSERT_TRUE(w.WaitForExit(15, &status)) << "the game did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "the game was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << w.GameStderr();
}

void ExpectResultFitsBoard(GameWindow& w, const BoardPicture& board) {
    int shown = -1;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            shown = ShownResult(s);
            return shown >= 0;
        },
        5))
        << "no result message at (280, 240)";
    EXPECT_TRUE(ResultFitsBoard(shown, board))
        << "message " << shown << " for the board:" << board.Describe();
}

namespace {

class RealWindow : public ::testing::Test {
  protected:
    GameWindow w;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(w.StartServer(&why)) << why;
        ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
        ASSERT_TRUE(AlignPointer(w)) << "the cursor disc does not follow the pointer";
        Park(w);
    }

    Seen Read() {
        Seen seen;
        Park(w);
        EXPECT_TRUE(WaitForSeen(w, 10, &seen)) << "the window cannot be read";
        return seen;
    }

    Seen Play(int column) {
        Seen after;
        std::string why;
        EXPECT_TRUE(PlayColumn(w, column, answerSeconds, &after, &why)) << why;
        return after;
    }

    // Waits for the click that made red's disc number discs + 1 and for the
    // computer's answer to it: as many blue discs, red to move, no result.
    bool WaitForAnswer(int discs, Seen* after) {
        return w.WaitFor(
            [&](const Shot& s) {
                return ReadSeen(s, after) && !after->over && after->toMove == Cell::Red &&
                       after->board.Count(Cell::Red) == discs + 1 &&
                       after->board.Count(Cell::Blue) == discs + 1;
            },
            answerSeconds);
    }

    // Waits for `expected`'s board with `expected.toMove` to move; `seen` holds
    // the last picture read.
    bool WaitForBoard(const Seen& expected, Seen* seen) {
        return w.WaitFor(
            [&](const Shot& s) {
                return ReadSeen(s, seen) && seen->board == expected.board &&
                       seen->toMove == expected.toMove;
            },
            5);
    }
};

TEST_F(RealWindow, ClickDropsRedDiscInTheClickedColumnAndTheComputerAnswers) {
    // x of the click and the column it means: both edges of a column and of the
    // window, in an order in which the computer does not win on the way.
    struct Case {
        int x, column;
    } cases[] = {{240, 3}, {319, 3}, {0, 0}, {559, 6}};
    int discs = 0;
    for (const Case& c : cases) {
        Seen before = Read();
        int row = before.board.NextHole(c.column);
        ASSERT_GE(row, 0);
        w.Click(c.x, 20);
        Park(w);
        Seen after;
        ASSERT_TRUE(WaitForAnswer(discs, &after))
            << "click at x " << c.x << ":" << after.board.Describe();
        EXPECT_EQ(after.board.cell[c.column][row], Cell::Red)
            << "click at x " << c.x << ":" << after.board.Describe();
        discs++;
    }
}

TEST_F(RealWindow, ClickOnAFullColumnChangesNothing) {
    // Column 3 fills within a few moves: the computer answers in the centre too.
    const int column = 3;
    Seen now = Read();
    for (int move = 0; move < 6 && now.board.NextHole(column) >= 0; move++) {
        std::string why;
        ASSERT_TRUE(PlayColumn(w, column, answerSeconds, &now, &why)) << why;
        ASSERT_FALSE(now.over) << "the game ended before the column was full:"
                               << now.board.Describe();
    }
    ASSERT_EQ(now.board.NextHole(column), -1) << now.board.Describe();

    Seen before = Read();
    w.Click(CellX(column), 20);
    Park(w);
    // The burst shows that the click was handled; a disc would show in the next frame.
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) { return ParticlePixels(s, CellX(column), 20, 90, 300) > 150; }, 5));
    int readings = 0;
    EXPECT_FALSE(w.WaitFor(
        [&](const Shot& s) {
            Seen seen;
            if (!ReadSeen(s, &seen))
                return false;
            readings++;
            return seen.board != before.board || seen.toMove != Cell::Red || seen.over;
        },
        1.0))
        << "the click on the full column changed the game";
    EXPECT_GT(readings, 0);
}

TEST_F(RealWindow, SpaceTakesBackTheTopDiscOfTheColumnClickedLast) {
    Seen after = Play(2);
    int top = after.board.NextHole(2) - 1;
    ASSERT_GE(top, 0) << after.board.Describe();
    Seen expected = after;
    expected.board.cell[2][top] = Cell::Empty;
    expected.toMove = Cell::Blue;

    w.TapKey(XK_space);
    Seen back;
    EXPECT_TRUE(WaitForBoard(expected, &back)) << "after Space:" << back.board.Describe();
    // The cell's centre is plain black again (once no particle flies over it).
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            return s.Is(CellX(2), CellY(top), Rgb{0, 0, 0});
        },
        5));
}

TEST_F(RealWindow, FinishedGameShowsItsMessageAndTheNextClickClearsTheBoard) {
    Seen end;
    std::string why;
    ASSERT_TRUE(PlayToTheEnd(w, 60, &end, &why)) << why;

    // The discs still show under the white layer, and the message that stands
    // at the window's centre, in its colour, is the one the board calls for.
    EXPECT_GT(end.board.Count(Cell::Red), 3);
    ExpectResultFitsBoard(w, end.board);

    w.Click(CellX(4), 20);
    Park(w);
    Seen fresh;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            return ReadSeen(s, &fresh) && !fresh.over && fresh.toMove == Cell::Red &&
                   fresh.board.Count(Cell::Empty) == 42;
        },
        5))
        << "after the click:" << fresh.board.Describe();
    // The click that starts a new game drops no disc, and the message is gone.
    EXPECT_EQ(ShownResult(w.Grab()), -1);
}

TEST_F(RealWindow, ClickThrowsOutABurstAndTheTrailFollowsThePointer) {
    // The trail: particles close to the pointer, outside the cursor disc.
    w.MoveTo(200, 200);
    EXPECT_TRUE(
        w.WaitFor([](const Shot& s) { return ParticlePixels(s, 200, 200, 18, 60) > 0; }, 3));
    w.MoveTo(400, 300);
    EXPECT_TRUE(
        w.WaitFor([](const Shot& s) { return ParticlePixels(s, 400, 300, 18, 60) > 0; }, 3));
    // A trail particle lives at most 0.41 s and flies less than 80 pixels: soon
    // nothing is left far from the pointer, at the old place neither.
    EXPECT_TRUE(
        w.WaitFor([](const Shot& s) { return ParticlePixels(s, 400, 300, 100, 600) == 0; }, 3));

    // The burst: a hundred particles flying out from the click, far beyond the trail's reach.
    w.Click(400, 300);
    EXPECT_TRUE(
        w.WaitFor([](const Shot& s) { return ParticlePixels(s, 400, 300, 100, 600) > 150; }, 3));
}

// A press and its release sent back to back, as on-screen mice, switch
// access, head pointers and test tools send them: both fall between two
// frames, and each still counts.
TEST_F(RealWindow, BackToBackPressAndReleaseCount) {
    int discs = 0;
    Seen after;
    for (int column : {3, 1, 5}) {
        SCOPED_TRACE("tap on column " + std::to_string(column));
        Seen before = Read();
        int row = before.board.NextHole(column);
        ASSERT_GE(row, 0);
        // The tap goes where the game has seen the pointer arrive: under Wine on
        // a busy machine the motion can reach it after a press sent 30 ms later.
        w.MoveTo(CellX(column), 20);
        ASSERT_TRUE(w.WaitFor(
            [&](const Shot& s) { return CursorSide(s, CellX(column), 20) == Cell::Red; }, 5));
        w.Tap(CellX(column), 20);
        Park(w);
        ASSERT_TRUE(WaitForAnswer(discs, &after)) << after.board.Describe();
        EXPECT_EQ(after.board.cell[column][row], Cell::Red) << after.board.Describe();
        discs++;
    }

    // Space takes back the top disc of the column tapped last, with no wait.
    int top = after.board.NextHole(5) - 1;
    ASSERT_GE(top, 0) << after.board.Describe();
    Seen expected = after;
    expected.board.cell[5][top] = Cell::Empty;
    expected.toMove = Cell::Blue;
    w.TapKey(XK_space, 0);
    Seen back;
    EXPECT_TRUE(WaitForBoard(expected, &back)) << "after the Space tap:" << back.board.Describe();

    w.TapKey(XK_Escape, 0);
    ExpectCleanExit(w);
}

TEST_F(RealWindow, EscEndsTheProgramWithStatusZero) {
    Play(3);
    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
}

TEST_F(RealWindow, CloseButtonEndsTheProgramWithStatusZero) {
    w.SendClose();
    ExpectCleanExit(w);
}

TEST_F(RealWindow, FrameRateIsAboutSixty) {
    Park(w);
    std::vector<int> rates;
    w.WaitFor(
        [&](const Shot& s) {
            int fps = ReadFps(s);
            if (fps >= 0)
                rates.push_back(fps);
            return rates.size() >= 20;
        },
        5);
    ASSERT_GE(rates.size(), 10u) << "the \"Fps\" text cannot be read";
    std::sort(rates.begin(), rates.end());
    int median = rates[rates.size() / 2];
    EXPECT_GE(median, 50) << ::testing::PrintToString(rates);
    EXPECT_LE(median, 70) << ::testing::PrintToString(rates);
    RecordProperty("fps", ::testing::PrintToString(rates));
}

TEST_F(RealWindow, RandomClicksAndKeysForSomeSecondsThenEscEndsCleanly) {
    std::mt19937 random(20240611);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // The window's edges and corners come up as often as points inside it.
    auto coordinate = [&](int size) {
        int edges[] = {0, 1, size - 2, size - 1};
        return pick(2) ? edges[pick(4)] : pick(size);
    };
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        w.MoveTo(coordinate(560), coordinate(480));
        int action = pick(10);
        if (action == 0) {
            w.TapKey(XK_space, 20 + pick(60));
        } else if (action == 1) {
            w.MoveTo(600 + pick(400), pick(768)); // out of the window and back in
        } else {
            int button = action < 8 ? 1 : 2 + pick(2);
            w.Press(button);
            PauseMs(pick(40));
            if (pick(3) == 0)
                w.MoveTo(coordinate(560), coordinate(480)); // released somewhere else
            w.Release(button);
        }
        PauseMs(pick(30));
        ASSERT_TRUE(w.GameRunning()) << w.GameStderr();
    }
    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
}

// Most Linux desktops run a Wayland session, and the game plays there through
// XWayland: here weston's, with the Xvfb's pointer and keys coming through weston.
TEST(WaylandSession, WindowOpensClickIsAnsweredAndEscEndsTheGame) {
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartWaylandSession(&why)) << why;
    ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
    ASSERT_TRUE(AlignPointer(w)) << "the cursor disc does not follow the pointer";

    // weston's kiosk shell puts the window's top left corner beyond its output,
    // out of the pointer's reach: the click goes low in the column, and the
    // pointer then rests on a grid crossing, away from the cells' centres.
    w.Click(CellX(3), 200);
    w.MoveTo(400, 240);
    BoardPicture board;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            return ReadBoard(s, false, &board) && board.Count(Cell::Red) == 1 &&
                   board.Count(Cell::Blue) == 1;
        },
        answerSeconds))
        << board.Describe();
    EXPECT_EQ(board.cell[3][0], Cell::Red) << board.Describe();

    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
}

} // namespace
