// The move search: the game's worked examples, and the fast search against the
// plain one (column or value, board afterwards, cache entries) over many
// thousands of searches from random roots.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Positions.h"

namespace {

const int R = 1, B = -1;

TEST(Search, ReplyToTheFirstDisc) {
    // Column 3 is answered in column 4 (a tie with column 2 goes to the higher
    // column); every other first disc is answered in column 3.
    const int replies[7] = {3, 3, 3, 4, 3, 3, 3};
    for (int first = 0; first < 7; first++) {
        Kandrel board;
        board.Move(first);
        board.DoMove();
        EXPECT_EQ(board.field[replies[first]][first == replies[first] ? 1 : 0], B)
            << "first disc in column " << first;
        EXPECT_EQ(board.player, R);
        EXPECT_EQ(board.hash.Size(), 0u) << "DoMove empties the cache";
    }
}

TEST(Search, EmptyBoardWithBlueToMove) {
    Kandrel board;
    board.player = B;
    EXPECT_EQ(board.Min(6, 6), 3);
}

struct Threat {
    const char* name;
    std::vector<Disc> discs;
    int column;
};

TEST(Search, ThreatsAndWins) {
    const std::vector<Threat> cases = {
        {"blocks red's row", {{0, 0, R}, {1, 0, R}, {2, 0, R}, {6, 0, B}, {6, 1, B}}, 3},
        {"takes its own win before blocking",
         {{0, 0, R}, {0, 1, R}, {1, 0, R}, {3, 0, R}, {5, 0, B}, {5, 1, B}, {5, 2, B}},
         5},
        {"first of two wins",
         {{1, 0, B}, {2, 0, B}, {3, 0, B}, {5, 0, R}, {5, 1, R}, {6, 0, R}, {6, 1, R}},
         0},
    };
    for (const Threat& c : cases) {
        Kandrel board;
        for (const Disc& d : c.discs)
            board.field[d.x][d.y] = d.v;
        board.player = B;
        int before[7][6];
        CopyCells(board.field, before);
        board.DoMove();
        int row = 0;
        while (row < 6 && before[c.column][row] != 0)
            row++;
        ASSERT_LT(row, 6);
        before[c.column][row] = B;
        EXPECT_TRUE(SameCells(board.field, before)) << c.name;
    }
}

// A full board from play that leaves no line of four, then the last disc taken back.
void FillWithoutFour(Kandrel* board) {
    // Columns filled in pairs of alternating colours, shifted every two columns:
    // no four in rows, columns or diagonals.
    const int pattern[7][6] = {{R, R, B, B, R, R}, {B, B, R, R, B, B}, {R, R, B, B, R, R},
                               {B, B, R, R, B, B}, {R, R, B, B, R, R}, {B, B, R, R, B, B},
                               {R, R, B, B, R, R}};
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            board->field[x][y] = pattern[x][y];
    board->player = R;
}

TEST(Search, FullAndNearlyFullBoards) {
    Kandrel board;
    FillWithoutFour(&board);
    ASSERT_NE(std::abs(board.Rate()), 1000);
    EXPECT_EQ(board.Max(6, 6), -1);
    EXPECT_EQ(board.Min(6, 6), -1);
    EXPECT_EQ(board.Max(1, 2), -10000);
    EXPECT_EQ(board.Min(1, 2), 10000);
    EXPECT_EQ(board.DoMove(), -1);
    EXPECT_EQ(board.hash.Size(), 0u);

    for (int column = 0; column < 7; column++) {
        FillWithoutFour(&board);
        board.Undo(column);
        board.player = B;
        EXPECT_EQ(board.Min(6, 6), column) << "one free cell in column " << column;
    }
}

// Runs the same call on both engines and compares everything the caller can see.
void ExpectSameSearch(Kandrel* board, bool isMax, int depth, int maxdepth) {
    reference::Board plain;
    CopyCells(board->field, plain.field);
    plain.player = board->player;
    board->hash.Clear();
    int before[7][6];
    CopyCells(board->field, before);
    int player = board->player;

    int expected = isMax ? plain.Max(depth, maxdepth) : plain.Min(depth, maxdepth);
    int got = isMax ? board->Max(depth, maxdepth) : board->Min(depth, maxdepth);
    ASSERT_EQ(got, expected) << (isMax ? "Max(" : "Min(") << depth << ", " << maxdepth << ")";
    ASSERT_TRUE(SameCells(board->field, before));
    ASSERT_EQ(board->player, player);
    ASSERT_EQ(board->hash.Size(), plain.hash.size());
    for (const auto& entry : plain.hash) {
        int score;
        ASSERT_TRUE(board->hash.Find(PositionCode{entry.first.first, entry.first.second}, &score));
        ASSERT_EQ(score, entry.second);
    }
}

struct Mix {
    int depth, searches, minDiscs, maxDiscs;
};

TEST(Search, SameAsThePlainSearch) {
    std::mt19937 rng(2024);
    const Mix mixes[] = {{1, 1500, 0, 41}, {2, 1500, 0, 41}, {3, 1000, 0, 41},
                         {4, 400, 0, 41},  {5, 60, 4, 41},   {6, 12, 6, 41}};
    for (const Mix& m : mixes) {
        for (int n = 0; n < m.searches; n++) {
            Kandrel board;
            int discs = std::uniform_int_distribution<int>(m.minDiscs, m.maxDiscs)(rng);
            // Half the roots stop just short of a line of four, so a win is near.
            RandomGame(rng, &board, discs, n % 2 == 0);
            if (n % 3 == 0)
                board.player = -board.player; // a Min root with red to move, as after a take-back
            bool isMax = n % 4 < 2;
            // Now and then a call whose top is not the root, so it answers a value,
            // or whose root lies a ply down, so a column is passed up as a value.
            int maxdepth = n % 5 == 0 ? m.depth + 1 : n % 7 == 0 ? m.depth - 1 : m.depth;
            SCOPED_TRACE(testing::Message() << "depth " << m.depth << " search " << n);
            ExpectSameSearch(&board, isMax, m.depth, maxdepth);
        }
    }
}

TEST(Search, DoMoveSameAsThePlainEngineThroughAGame) {
    // Whole games: red plays at random, both engines answer; they must agree on every move.
    std::mt19937 rng(99);
    for (int game = 0; game < 2; game++) {
        Kandrel board;
        reference::Board plain;
        while (true) {
            int free[7], count = 0;
            for (int c = 0; c < 7; c++)
                if (board.NextHole(c) != -1)
                    free[count++] = c;
            if (count == 0 || std::abs(reference::RateCells(board.field)) == 1000)
                break;
            int c = free[std::uniform_int_distribution<int>(0, count - 1)(rng)];
            board.Move(c);
            plain.Move(c);
            if (std::abs(reference::RateCells(board.field)) == 1000)
                break;
            ASSERT_EQ(board.DoMove(), plain.DoMove());
            ASSERT_TRUE(SameCells(board.field, plain.field));
            ASSERT_EQ(board.hash.Size(), 0u);
        }
    }
}

} // namespace
