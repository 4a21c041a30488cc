// The whole game without a mouse: the real program in a real X window, driven
// by key events alone. The pointer stays where it was before the window
// opened, outside it, so the cursor disc goes only where the arrows put it, on
// the top cell of a column. scripts/windows.sh runs these tests against
// kandrel.exe under Wine as well.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"
#include "WindowTest.h"

namespace {

// How a move is keyed: its number on the main row or on the keypad, or the
// arrows to its column and then one of the three keys that drop there.
enum class Keying { MainRow, Keypad, ArrowsDown, ArrowsEnter, ArrowsKeypadEnter };
const Keying keyings[] = {Keying::MainRow, Keying::ArrowsDown, Keying::Keypad, Keying::ArrowsEnter,
                          Keying::ArrowsKeypadEnter};

std::string Describe(Keying k, int column) {
    const char* ways[] = {"main row", "keypad", "arrows and Down", "arrows and Enter",
                          "arrows and keypad Enter"};
    return std::string(ways[int(k)]) + " for column " + std::to_string(column);
}

// LD_PRELOAD set to `library` for the programs started while it lives, the
// test's own environment as it was again after; the sanitizers' runtime is not
// the first library then, which they allow.
class PreloadForGame {
  public:
    explicit PreloadForGame(const char* library) : on(library != nullptr) {
        if (!on)
            return;
        Keep("LD_PRELOAD", &preload);
        Keep("ASAN_OPTIONS", &asan);
        setenv("LD_PRELOAD", library, 1);
        setenv("ASAN_OPTIONS", (asan.value + " verify_asan_link_order=0").c_str(), 1);
    }
    ~PreloadForGame() {
        if (!on)
            return;
        Restore("LD_PRELOAD", preload);
        Restore("ASAN_OPTIONS", asan);
    }
    PreloadForGame(const PreloadForGame&) = delete;
    PreloadForGame& operator=(const PreloadForGame&) = delete;

  private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    bool on;
    Saved preload, asan;

    static void Keep(const char* name, Saved* saved) {
        const char* value = getenv(name);
        saved->set = value != nullptr;
        saved->value = value ? value : "";
    }
    static void Restore(const char* name, const Saved& saved) {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
};

class KeysOnly : public ::testing::Test {
  protected:
    GameWindow w;
    // The column on whose top cell the cursor disc stands.
    int cursor = 0;
    // A library preloaded into the game, or none.
    const char* preload = nullptr;

    // The first Left puts the cursor disc on a top cell, next to the column
    // under the pointer; more Lefts, one at a time, bring it to column 0.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(w.StartServer(&why)) << why;
        {
            PreloadForGame into(preload);
            ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
        }
        w.TapKey(XK_Left);
        cursor = -1;
        ASSERT_TRUE(w.WaitFor(
            [&](const Shot& s) {
                for (cursor = 0; cursor < 7; cursor++)
                    if (CursorSide(s, CellX(cursor), CellY(5)) == Cell::Red)
                        return true;
                return false;
            },
            5))
            << "Left shows no cursor disc on a top cell";
        while (cursor > 0)
            ASSERT_TRUE(Step(-1)) << "Left does not bring the cursor disc to column " << cursor;
    }

    // What a picture shows, with the cursor disc over the top cell of `cursor`.
    bool Read(const Shot& s, Seen* seen) {
        if (s.w < 560 || s.h < 480)
            return false;
        seen->over = IsWashedOut(s);
        if (!seen->over && !IsClearBlack(s))
            return false;
        seen->toMove = CursorSide(s, CellX(cursor), CellY(5));
        if (seen->toMove == Cell::Unknown)
            return false;
        for (int c = 0; c < 7; c++)
            for (int r = 0; r < 6; r++) {
                Cell& cell = seen->board.cell[c][r];
                cell = c == cursor && r == 5 ? ReadCellUnderCursor(s, c, r, seen->over)
                                             : ReadCell(s, c, r, seen->over);
                if (cell == Cell::Unknown)
                    return false;
            }
        return true;
    }

    bool WaitForRead(double seconds, Seen* seen) {
        return w.WaitFor([&](const Shot& s) { return Read(s, seen); }, seconds);
    }

    // Right held from column 0 moves the cursor disc one column, and Down held
    // then drops one disc there, however long each repeats.
    void HoldRightThenDown() {
        const int repeats = 10;
        ASSERT_GE(w.HoldKey(XK_Right, repeats, 10), 1 + repeats) << "the key did not repeat";
        EXPECT_TRUE(w.WaitFor(
            [&](const Shot& s) { return CursorSide(s, CellX(1), CellY(5)) == Cell::Red; }, 5))
            << "the cursor disc is not on column 1";
        cursor = 1;

        ASSERT_GE(w.HoldKey(XK_Down, repeats, 10), 1 + repeats) << "the key did not repeat";
        Seen seen;
        ASSERT_TRUE(w.WaitFor(
            [&](const Shot& s) {
                return Read(s, &seen) && seen.board.Count(Cell::Blue) == 1 &&
                       seen.toMove == Cell::Red;
            },
            answerSeconds))
            << seen.board.Describe();
        EXPECT_EQ(seen.board.Count(Cell::Red), 1) << seen.board.Describe();
        EXPECT_EQ(seen.board.cell[1][0], Cell::Red) << seen.board.Describe();
    }

    // One arrow, and the wait until the cursor disc stands on the next column:
    // the game takes one step a frame, so an arrow sent before the frame has
    // taken the one before would merge with it.
    bool Step(int step) {
        w.TapKey(step < 0 ? XK_Left : XK_Right);
        cursor += step;
        return w.WaitFor(
            [&](const Shot& s) { return CursorSide(s, CellX(cursor), CellY(5)) == Cell::Red; }, 5);
    }

    bool Key(Keying how, int column) {
        if (how == Keying::MainRow) {
            w.TapKey(XK_1 + column);
            return true;
        }
        if (how == Keying::Keypad) {
            w.TapKey(XK_KP_1 + column);
            return true;
        }
        while (cursor != column)
            if (!Step(cursor < column ? 1 : -1))
                return false;
        w.TapKey(how == Keying::ArrowsDown    ? XK_Down
                 : how == Keying::ArrowsEnter ? XK_Return
                                              : XK_KP_Enter);
        return true;
    }

    // Keys a move into column and waits until the computer has answered it,
    // red to move again, or the game is over. A blue four or a full board is
    // waited on until the washed-out picture shows.
    bool Move(Keying how, int column, const Seen& before, Seen* after) {
        int discs = 42 - before.board.Count(Cell::Empty);
        if (!Key(how, column)) {
            ADD_FAILURE() << "the cursor disc does not reach column " << cursor;
            return false;
        }
        return w.WaitFor(
            [&](const Shot& s) {
                if (!Read(s, after))
                    return false;
                int now = 42 - after->board.Count(Cell::Empty);
                return after->over || (now == discs + 2 && now < 42 && after->toMove == Cell::Red &&
                                       !HasFour(after->board, Cell::Blue));
            },
            answerSeconds);
    }
};

// Every move a different way of keying it, into the columns in a fixed order
// that skips the full ones: each red disc must land in the column that its
// keys named, and nowhere else.
TEST_F(KeysOnly, WholeGameToItsEndThenANewGameSpaceAndEsc) {
    const int order[] = {3, 0, 6, 2, 5, 1, 4};
    Seen now;
    ASSERT_TRUE(WaitForRead(10, &now)) << "the board cannot be read";
    BoardPicture reds; // the red discs that the keys asked for
    for (int move = 0; move < 21 && !now.over; move++) {
        int column = order[move % 7];
        for (int i = 1; i < 7 && now.board.NextHole(column) < 0; i++)
            column = order[(move + i) % 7];
        Keying how = keyings[move % 5];
        SCOPED_TRACE(Describe(how, column));
        int row = now.board.NextHole(column);
        ASSERT_GE(row, 0);
        Seen after;
        ASSERT_TRUE(Move(how, column, now, &after)) << "no answer:" << after.board.Describe();
        reds.cell[column][row] = Cell::Red;
        now = after;
    }
    ASSERT_TRUE(now.over) << "the game did not end:" << now.board.Describe();
    for (int c = 0; c < 7; c++)
        for (int r = 0; r < 6; r++)
            EXPECT_EQ(now.board.cell[c][r] == Cell::Red, reds.cell[c][r] == Cell::Red)
                << "red at column " << c << ", row " << r << "?" << now.board.Describe();

    ExpectResultFitsBoard(w, now.board);

    // The next key starts a new game and drops nothing.
    w.TapKey(XK_5);
    Seen fresh;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            return Read(s, &fresh) && !fresh.over && fresh.toMove == Cell::Red &&
                   fresh.board.Count(Cell::Empty) == 42;
        },
        5))
        << "after the key:" << fresh.board.Describe();
    EXPECT_EQ(ShownResult(w.Grab()), -1);

    // Space takes back the top disc of the column keyed last.
    Seen after;
    ASSERT_TRUE(Move(Keying::Keypad, 2, fresh, &after)) << after.board.Describe();
    int top = after.board.NextHole(2) - 1;
    ASSERT_GE(top, 0) << after.board.Describe();
    Seen expected = after;
    expected.board.cell[2][top] = Cell::Empty;
    w.TapKey(XK_space);
    Seen back;
    EXPECT_TRUE(w.WaitFor(
        [&](const Shot& s) {
            return Read(s, &back) && back.board == expected.board && back.toMove == Cell::Blue;
        },
        5))
        << "after Space:" << back.board.Describe();

    w.TapKey(XK_Escape);
    ExpectCleanExit(w);
}

// The keyboard's own repeat while a key is held: one disc, one column. The
// repeats come over many frames.
TEST_F(KeysOnly, HeldKeysDropOneDiscAndMoveOneColumn) {
    HoldRightThenDown();
}

// The same where each of the X server's key repeats reaches the library's
// event loop split across two of its reads, as a busy server and machine hand
// it over (SplitKeyRepeat.cpp): the game must not take the repeat's release
// for the key's. Only the Linux program can be given the split.
class KeysOnlyRepeatsSplit : public KeysOnly {
  protected:
    void SetUp() override {
        if (std::getenv("KANDREL_GAME_COMMAND"))
            GTEST_SKIP() << "the split is made in the Linux program's X library";
        preload = SPLIT_KEY_REPEAT;
        KeysOnly::SetUp();
    }
};

TEST_F(KeysOnlyRepeatsSplit, HeldKeysDropOneDiscAndMoveOneColumn) {
    HoldRightThenDown();
}

// The trail comes from the cursor disc on its top cell, and goes with it.
TEST_F(KeysOnly, TrailFollowsTheCursorDisc) {
    EXPECT_TRUE(w.WaitFor(
        [](const Shot& s) { return ParticlePixels(s, CellX(0), CellY(5), 18, 60) > 0; }, 3))
        << "no trail around the cursor disc on column 0";
    ASSERT_TRUE(Step(1) && Step(1)) << "the cursor disc does not reach column " << cursor;
    EXPECT_TRUE(w.WaitFor(
        [](const Shot& s) { return ParticlePixels(s, CellX(2), CellY(5), 18, 60) > 0; }, 3))
        << "no trail around the cursor disc on column 2";
    // A trail particle lives at most 0.41 s and flies less than 80 pixels.
    EXPECT_TRUE(w.WaitFor(
        [](const Shot& s) { return ParticlePixels(s, CellX(0), CellY(5), 0, 60) == 0; }, 3))
        << "the trail stays on column 0";
}

// A key's burst goes where its disc lands: at the bottom of an empty column.
TEST_F(KeysOnly, BurstShowsWhereTheDiscLands) {
    w.TapKey(XK_7);
    EXPECT_TRUE(w.WaitFor(
        [](const Shot& s) { return ParticlePixels(s, CellX(6), CellY(0), 40, 200) > 150; }, 3))
        << "no burst around the bottom cell of column 6";
}

} // namespace
