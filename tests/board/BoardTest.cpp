// The board's primitive operations: construction, Clear, Copy, Move, Undo,
// NextHole, with the game's worked examples and play-and-take-back over many
// random positions.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Positions.h"

namespace {

TEST(Board, NewBoardIsEmptyWithRedToMove) {
    Kandrel board;
    for (int x = 0; x < 7; x++) {
        // NextHole answers with the lowest free row, so an empty column gives 0 and a full one -1.
        EXPECT_EQ(board.NextHole(x), 0);
        for (int y = 0; y < 6; y++)
            EXPECT_EQ(board.field[x][y], 0);
    }
    EXPECT_EQ(board.player, 1);
    EXPECT_EQ(board.hash.Size(), 0u);
}

TEST(Board, FillingOneColumn) {
    Kandrel board;
    // Turns alternate starting with red, so even rows hold 1 and odd rows -1, and after six discs
    // red is to move again.
    const int colours[6] = {1, -1, 1, -1, 1, -1};
    for (int row = 0; row < 6; row++)
        EXPECT_EQ(board.Move(2), row);
    for (int row = 0; row < 6; row++)
        EXPECT_EQ(board.field[2][row], colours[row]);
    EXPECT_EQ(board.player, 1);
    EXPECT_EQ(board.Move(2), -1) << "a full column takes no disc";
    // Had the refused seventh move passed the turn, this would be -1.
    EXPECT_EQ(board.player, 1);
    EXPECT_EQ(board.NextHole(2), -1);

    // Undo on a full column empties row 5 and passes the turn back.
    board.Undo(2);
    EXPECT_EQ(board.field[2][5], 0);
    EXPECT_EQ(board.field[2][4], 1);
    // Row 5 held blue's disc, so taking it back leaves blue to move.
    EXPECT_EQ(board.player, -1);
}

TEST(Board, UndoOnAnEmptyColumnChangesNothing) {
    Kandrel board;
    board.Move(0);
    // The only disc lies in column 0. For the empty column 4, Undo must report -1 and keep the
    // turn; if it flipped the turn, red would move twice running.
    EXPECT_EQ(board.Undo(4), -1);
    EXPECT_EQ(board.player, -1);
    EXPECT_EQ(board.field[0][0], 1);
}

TEST(Board, UndoTakesTheLastDiscBack) {
    Kandrel board;
    board.Move(3);
    board.Move(3);
    EXPECT_EQ(board.field[3][0], 1);
    EXPECT_EQ(board.field[3][1], -1);
    board.Undo(3);
    EXPECT_EQ(board.field[3][1], 0);
    EXPECT_EQ(board.field[3][0], 1);
    EXPECT_EQ(board.player, -1);
}

TEST(Board, ColumnsOffTheBoardAreRefused) {
    Kandrel board;
    // One disc makes both the cells and the turn differ from a fresh board, so a refused call that
    // cleared or flipped something would show.
    board.Move(1);
    int before[7][6];
    CopyCells(board.field, before);
    // -1 and 7 lie just past the two edges; 100 and -1000 would index far outside field without a
    // range check.
    for (int column : {-1, 7, 100, -1000}) {
        EXPECT_EQ(board.NextHole(column), -1) << column;
        EXPECT_EQ(board.Move(column), -1) << column;
        EXPECT_EQ(board.Undo(column), -1) << column;
        EXPECT_TRUE(SameCells(board.field, before));
        EXPECT_EQ(board.player, -1);
    }
}

TEST(Board, ClearAndCopyLeaveTheCacheAlone) {
    Kandrel source, target;
    source.Move(3);
    source.Move(4);
    source.Move(4); // blue to move
    // Rating the empty board and then the board with one disc stores two entries, as neither
    // position holds a four.
    target.Rate();
    target.Move(0);
    target.Rate();
    ASSERT_EQ(target.hash.Size(), 2u);

    target.Copy(&source);
    EXPECT_TRUE(SameCells(target.field, source.field));
    EXPECT_EQ(target.player, -1);
    // The source's cache is empty, so a Copy that took the cache along would leave 0 here.
    EXPECT_EQ(target.hash.Size(), 2u);
    EXPECT_EQ(source.hash.Size(), 0u);

    target.Clear();
    Kandrel empty;
    EXPECT_TRUE(SameCells(target.field, empty.field));
    // Clear resets the turn as well as the cells: after the copy it was blue's.
    EXPECT_EQ(target.player, 1);
    EXPECT_EQ(target.hash.Size(), 2u);
}

TEST(Board, MoveThenUndoRestoresEveryPosition) {
    std::mt19937 rng(31);
    Kandrel board;
    for (int n = 0; n < 3000; n++) {
        // n % 43 runs through each length from 0 to 42 discs, so empty and full boards both occur,
        // and play goes on through fours.
        RandomGame(rng, &board, n % 43, false);
        // 43 is odd, so a length met at n returns at n + 43 with the other parity and hence the
        // other side to move. The checks below then require Move to colour the disc by player, not
        // by the number of discs.
        if (n % 2)
            board.player = -board.player;
        for (int column = 0; column < 7; column++) {
            int before[7][6];
            CopyCells(board.field, before);
            int player = board.player;
            // Asked before the move, NextHole must name the very row that Move then fills, or -1
            // when Move is going to refuse.
            int row = board.NextHole(column);
            ASSERT_EQ(board.Move(column), row);
            if (row == -1) {
                ASSERT_EQ(board.player, player) << "a refused move changes nothing";
                continue;
            }
            ASSERT_EQ(board.field[column][row], player);
            ASSERT_EQ(board.player, -player);
            // This also puts the board back for the next column, so the seven columns are tried
            // from one and the same position.
            board.Undo(column);
            ASSERT_TRUE(SameCells(board.field, before));
            ASSERT_EQ(board.player, player);
        }
    }
}

TEST(ScoreCache, KeysAreExactForAnyCells) {
    // Positions with and without gravity, and an impossible code with a cell of
    // both colours: each keeps its own score.
    ScoreCache cache;
    const PositionCode codes[] = {
        {0, 0},                                       // empty board
        {1, 0},                                       // red at (0, 0)
        {0, 1},                                       // blue at (0, 0)
        {2, 0},                                       // red floating at (0, 1)
        {1, 1},                                       // both colours in one cell
        {uint64_t(1) << 41, 0},                       // red floating at (6, 5)
        {(uint64_t(1) << 36) | 1, uint64_t(1) << 37}, // three discs, gravity
    };
    int score = 0;
    for (const PositionCode& code : codes) {
        // The variable handed to Find also numbers the scores, so a miss has to leave it untouched
        // for the codes to receive 0 to 6 in order.
        EXPECT_FALSE(cache.Find(code, &score));
        cache.Insert(code, score++);
    }
    cache.Insert(codes[0], 500); // a code already held is left alone
    EXPECT_EQ(cache.Size(), 7u);
    int expected = 0;
    for (const PositionCode& code : codes) {
        // For codes[0] this must give 0, not the 500 offered later.
        ASSERT_TRUE(cache.Find(code, &score));
        EXPECT_EQ(score, expected++);
    }
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_FALSE(cache.Find(codes[1], &score));
}

TEST(ScoreCache, SpreadMovesEachColumnToItsSevenBits) {
    std::mt19937_64 rng(3);
    for (int n = 0; n < 10000; n++) {
        uint64_t code = rng() & ((uint64_t(1) << 42) - 1);
        uint64_t expected = 0;
        // The six bits of column x move from bit 6 * x to bit 7 * x, which leaves the seventh bit
        // of each column zero. Cell (6, 5), for instance, goes from bit 41 to bit 47.
        for (int x = 0; x < 7; x++)
            expected |= ((code >> (6 * x)) & 63) << (7 * x);
        ASSERT_EQ(Spread(code), expected) << std::hex << code;
    }
}

TEST(ScoreCache, HoldsManyEntries) {
    // Grows through many doublings and still finds every entry.
    std::mt19937 rng(8);
    ScoreCache cache;
    Kandrel board;
    std::map<std::pair<uint64_t, uint64_t>, int> expected;
    for (int n = 0; n < 50000; n++) {
        RandomGame(rng, &board, n % 30, false);
        PositionCode code = board.GetHashCode();
        // Runs from -999 to 999, short of the 1000 that marks a four.
        int score = n % 1999 - 999;
        cache.Insert(code, score);
        // Positions repeat: every thirtieth is the empty board. The map's insert keeps the first
        // value for a key, as the cache must, so the empty board stays at -999 although -969 is
        // offered at n = 30.
        expected.insert({{code.red, code.blue}, score});
    }
    EXPECT_EQ(cache.Size(), expected.size());
    for (const auto& e : expected) {
        int score;
        ASSERT_TRUE(cache.Find(PositionCode{e.first.first, e.first.second}, &score));
        ASSERT_EQ(score, e.second);
    }
}

} // namespace
