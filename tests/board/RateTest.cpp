// The position score and its cache: the game's worked examples, and the fast
// score against the plain full scan over many thousands of positions.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "Positions.h"

namespace {

// A position given cell by cell, so it need not obey gravity or have balanced colours. The score
// is positive when it favours red and negative when it favours blue.
struct DiscCase {
    const char* name;
    std::vector<Disc> discs;
    int score;
};

const int R = 1, B = -1;

// Both ends are included: Row(0, 1, 3, R) gives (1, 0), (2, 0) and (3, 0).
std::vector<Disc> Row(int y, int from, int to, int v) {
    std::vector<Disc> d;
    for (int x = from; x <= to; x++)
        d.push_back({x, y, v});
    return d;
}

std::vector<Disc> Column(int x, int from, int to, int v) {
    std::vector<Disc> d;
    for (int y = from; y <= to; y++)
        d.push_back({x, y, v});
    return d;
}

// The first list is taken by value, so appending to it leaves the caller's list unchanged.
std::vector<Disc> Join(std::vector<Disc> a, const std::vector<Disc>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes a vector because SetDiscs accepts only an initializer_list, which a vector cannot become.
// Clear keeps the cache, so entries from earlier positions on the same board survive.
void Set(Kandrel* board, const std::vector<Disc>& discs) {
    board->Clear();
    for (const Disc& d : discs)
        board->field[d.x][d.y] = d.v;
}

TEST(Rate, WorkedExamplesFromDiscs) {
    // A lone disc scores 0, 1, 2, 3, 2, 1, 0 by column, negated for blue. The pair in the middle
    // gives 17, which is 2 + 3 and 12 more; at the left edge it is 0 + 1 and the same 12. The
    // enclosed three gets nothing beyond its discs: 1 + 2 + 3 - 2 = 4. With a four for each
    // colour, the one in the lower column decides the sign here.
    const std::vector<DiscCase> cases = {
        {"empty board", {}, 0},
        {"red in column 0", {{0, 0, R}}, 0},
        {"red in column 1", {{1, 0, R}}, 1},
        {"red in column 2", {{2, 0, R}}, 2},
        {"red in column 3", {{3, 0, R}}, 3},
        {"red in column 4", {{4, 0, R}}, 2},
        {"red in column 5", {{5, 0, R}}, 1},
        {"red in column 6", {{6, 0, R}}, 0},
        {"blue in column 3", {{3, 0, B}}, -3},
        {"red pair in row, middle", {{2, 0, R}, {3, 0, R}}, 17},
        {"red pair in row, left edge", {{0, 0, R}, {1, 0, R}}, 13},
        {"red pair in column 3", {{3, 0, R}, {3, 1, R}}, 16},
        {"red pair in column 0", {{0, 0, R}, {0, 1, R}}, 10},
        {"red three in row", Row(0, 1, 3, R), 30},
        {"red three, blue left", Join(Row(0, 1, 3, R), {{0, 0, B}}), 27},
        {"red three enclosed", Join(Row(0, 1, 3, R), {{0, 0, B}, {4, 0, B}}), 4},
        {"broken red three", {{0, 0, R}, {1, 0, R}, {3, 0, R}}, 4},
        {"red four in row", Row(0, 0, 3, R), 1000},
        {"red five in row", Row(0, 1, 5, R), 1000},
        {"red four in column 6", Column(6, 0, 3, R), 1000},
        {"blue four in column 0", Column(0, 0, 3, B), -1000},
        {"red rising diagonal", {{0, 0, R}, {1, 1, R}, {2, 2, R}, {3, 3, R}}, 1000},
        {"red falling diagonal", {{0, 3, R}, {1, 2, R}, {2, 1, R}, {3, 0, R}}, 1000},
        {"both colours, column 1 first", Join(Column(1, 0, 3, B), Column(5, 0, 3, R)), -1000},
        {"top row, no gravity", Row(5, 3, 6, R), 1000},
    };
    for (const DiscCase& c : cases) {
        Kandrel board;
        Set(&board, c.discs);
        EXPECT_EQ(board.Rate(), c.score) << c.name;
        // Holding the plain scan to the same hand-given numbers matters because the random tests
        // below use it as their yardstick.
        EXPECT_EQ(reference::RateCells(board.field), c.score) << c.name << " (plain scan)";
    }
}

TEST(Rate, WorkedExamplesFromPlay) {
    // After 3, 3, 2 red holds (3, 0) and (2, 0) and blue (3, 1): 3 + 2 - 3, plus 12 for the red
    // pair, makes 14. In the last game blue's move to column 0 is a spare one, which lets red play
    // column 6 twice and reach row 3.
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{3, 3}, 0},
        {{3, 3, 2}, 14},
        {{3, 3, 2, 4}, -2},
        {{3, 4, 4, 5, 5, 6, 5, 6, 6, 0, 6}, 1000}, // red rising diagonal (3,0)..(6,3)
    };
    for (const auto& c : cases) {
        Kandrel board;
        for (int column : c.first)
            board.Move(column);
        EXPECT_EQ(board.Rate(), c.second);
    }
}

TEST(Rate, CacheTakesOneEntryPerNewPositionAndNoWins) {
    Kandrel board;
    EXPECT_EQ(board.Rate(), 0);
    EXPECT_EQ(board.hash.Size(), 1u);
    EXPECT_EQ(board.Rate(), 0);
    EXPECT_EQ(board.hash.Size(), 1u);

    // Set clears the cells but not the cache, so the empty board's entry is still counted below;
    // the win adds none.
    Set(&board, Row(0, 0, 3, R));
    EXPECT_EQ(board.Rate(), 1000);
    EXPECT_EQ(board.hash.Size(), 1u);

    // Clear and Copy leave the cache alone.
    board.Clear();
    Kandrel other;
    other.Move(3);
    board.Copy(&other);
    EXPECT_EQ(board.hash.Size(), 1u);
    // The copied position has not been rated on this board before, so it is scored afresh and
    // becomes the second entry.
    EXPECT_EQ(board.Rate(), 3);
    EXPECT_EQ(board.hash.Size(), 2u);
}

TEST(Rate, CacheAnswersWithTheStoredScore) {
    // The cache is consulted first: a planted entry is what Rate answers.
    Kandrel board;
    board.Move(3);
    // The true score is 3, so 42 can only have come from the cache.
    board.hash.Insert(board.GetHashCode(), 42);
    EXPECT_EQ(board.Rate(), 42);
}

// True when the colour v has a line of four: the other colour taken off the board
// cannot break a block of v's discs, so the plain scan of what is left tells.
bool HasFourOf(const int field[7][6], int v) {
    int only[7][6];
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            only[x][y] = field[x][y] == v ? v : 0;
    return reference::RateCells(only) == v * 1000;
}

// Swapping colours negates, mirroring keeps the score unless both colours have four.
void ExpectSymmetries(const int field[7][6], int score) {
    // Fresh boards start with empty caches, so both scores are computed and not looked up.
    Kandrel swapped, mirrored;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++) {
            swapped.field[x][y] = -field[x][y];
            mirrored.field[6 - x][y] = field[x][y];
        }
    ASSERT_EQ(swapped.Rate(), -score);
    // With two fours the answer depends on which one is met first, and mirroring can change that.
    // Blue in column 1 and red in column 5 give -1000; mirrored, red stands in column 1 and the
    // sign turns.
    if (HasFourOf(field, 1) && HasFourOf(field, -1))
        ASSERT_EQ(std::abs(mirrored.Rate()), 1000);
    else
        ASSERT_EQ(mirrored.Rate(), score);
}

TEST(Rate, ArbitraryCellsMatchThePlainScan) {
    std::mt19937 rng(12345);
    // From about 4 discs on average to about 40 of the 42 cells.
    const double densities[] = {0.1, 0.3, 0.5, 0.7, 0.95};
    for (double density : densities) {
        for (int n = 0; n < 4000; n++) {
            // A new board for each case lets the size check below count from zero.
            Kandrel board;
            RandomCells(rng, board.field, density);
            int expected = reference::RateCells(board.field);
            ASSERT_EQ(board.Rate(), expected) << "density " << density << " case " << n;
            // A win is never stored, so for those positions the second call works the score out
            // again.
            ASSERT_EQ(board.hash.Size(), std::abs(expected) == 1000 ? 0u : 1u);
            ASSERT_EQ(board.Rate(), expected) << "second call, from the cache";
            ExpectSymmetries(board.field, expected);
        }
    }
}

TEST(Rate, PlayedPositionsMatchThePlainScan) {
    std::mt19937 rng(777);
    // One board serves all the games and RandomGame does not empty its cache, so repeated
    // positions are answered from entries made many games earlier. The empty board, for one,
    // returns at each multiple of 43.
    Kandrel board;
    for (int n = 0; n < 20000; n++) {
        RandomGame(rng, &board, n % 43, false);
        ASSERT_EQ(board.Rate(), reference::RateCells(board.field)) << "game " << n;
    }
}

} // namespace
