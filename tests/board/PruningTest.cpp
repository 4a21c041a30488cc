// DoMove's pruning search against the plain one: on every position within five
// plies of the empty board (four under ThreadSanitizer), on random positions from random games, and
// on boards with a four already on them or with few free cells, with either side to move, DoMove
// plays the column of Min(6, 6).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Lines.h"
#include "Positions.h"
#include "Search.h"

namespace {

// The search runs on one thread, and ThreadSanitizer, which checks every memory
// access, makes the sweeps below some ten times slower than the plain build
// (about two minutes of CPU here). That build, there for the worker thread,
// sweeps four plies and a fifth of the random positions; the plain build and
// the one with AddressSanitizer and UndefinedBehaviorSanitizer sweep them all.
#if defined(__SANITIZE_THREAD__)
const int kPlies = 4;
const int kShare = 5;
#else
const int kPlies = 5;
const int kShare = 1;
#endif

// DoMove against Min(6, 6) on the same position: the same column, that column
// played, the side passed on and the cache emptied. Min(6, 6) is run as the
// plain search without filling the cache: the same search, at a third of the
// cost (SearchTest holds Max and Min, cache included, to the plain engine).
void ExpectSameChoice(Kandrel* board) {
    Kandrel expected;
    expected.Copy(board);
    int column = PlainSearch(&expected, false, 6, 6, false, nullptr);
    if (column != -1)
        expected.Move(column);
    ASSERT_EQ(board->DoMove(), column);
    ASSERT_TRUE(SameCells(board->field, expected.field));
    ASSERT_EQ(board->player, expected.player);
    ASSERT_EQ(board->hash.Size(), 0u);
}

// Both sides to move: DoMove minimises either way.
void ExpectSameChoiceForBoth(Kandrel* position) {
    for (int player : {1, -1}) {
        Kandrel board;
        board.Copy(position);
        board.player = player;
        SCOPED_TRACE(player == 1 ? "red to move" : "blue to move");
        ExpectSameChoice(&board);
    }
}

// Every distinct position reached by up to `plies` discs from the empty board.
std::vector<std::vector<int>> PositionsWithin(int plies) {
    std::vector<std::vector<int>> found = {{}};
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (size_t n = 0; n < found.size(); n++) {
        if (int(found[n].size()) == plies)
            continue;
        for (int c = 0; c < 7; c++) {
            Kandrel board;
            for (int m : found[n])
                board.Move(m);
            board.Move(c);
            if (seen.insert(reference::CodeOf(board.field)).second) {
                found.push_back(found[n]);
                found.back().push_back(c);
            }
        }
    }
    return found;
}

std::string Columns(const std::vector<int>& columns) {
    std::string s;
    for (int c : columns)
        s += char('0' + c);
    return s;
}

TEST(Pruning, EveryOpeningPosition) {
    // Distinct positions after 0, 1, 2, ... discs.
    const size_t counts[6] = {1, 7, 49, 238, 1120, 4263};
    std::vector<std::vector<int>> positions = PositionsWithin(kPlies);
    size_t expected = 0;
    for (int plies = 0; plies <= kPlies; plies++)
        expected += counts[plies];
    ASSERT_EQ(positions.size(), expected);
    for (const std::vector<int>& columns : positions) {
        Kandrel board;
        for (int c : columns)
            board.Move(c);
        SCOPED_TRACE("columns " + Columns(columns));
        ExpectSameChoiceForBoth(&board);
        if (HasFatalFailure())
            return;
    }
}

// A game played at random, but never into a four while another column is
// free of one: it reaches the last cells of the board, where whole lines of
// play end on a full board. Stops after `discs` discs or at a four.
void FillingGame(std::mt19937& rng, Kandrel* board, int discs) {
    board->Clear();
    for (int n = 0; n < discs; n++) {
        int safe[7], count = 0, any = -1;
        for (int c = 0; c < 7; c++) {
            if (board->NextHole(c) == -1)
                continue;
            any = c;
            board->Move(c);
            if (std::abs(reference::RateCells(board->field)) != 1000)
                safe[count++] = c;
            board->Undo(c);
        }
        if (any == -1)
            return;
        board->Move(count ? safe[std::uniform_int_distribution<int>(0, count - 1)(rng)] : any);
        if (std::abs(reference::RateCells(board->field)) == 1000)
            return;
    }
}

// How a mix plays its random games.
enum Play {
    kShortOfFour,  // stops short of a four: a win or a threat is left to find
    kThroughFours, // plays on through fours, so that the root may hold one
    kFilling,      // avoids fours, so that the board fills up (FillingGame)
};

struct Mix {
    const char* name;
    int positions, minDiscs, maxDiscs;
    Play play;
};

TEST(Pruning, RandomGames) {
    std::mt19937 rng(19);
    const Mix mixes[] = {
        {"opening and middle game", 2500, 6, 24, kShortOfFour},
        {"late game", 1500, 24, 40, kShortOfFour},
        {"a four on the board or about to be", 800, 7, 42, kThroughFours},
        {"few free cells or a full board", 800, 34, 42, kFilling},
    };
    int withFour = 0, full = 0, fewFreeNoFour = 0;
    for (const Mix& m : mixes) {
        for (int n = 0; n < m.positions / kShare; n++) {
            Kandrel board;
            int length = std::uniform_int_distribution<int>(m.minDiscs, m.maxDiscs)(rng);
            if (m.play == kFilling)
                FillingGame(rng, &board, length);
            else
                RandomGame(rng, &board, length, m.play == kShortOfFour);
            PositionCode code = board.GetHashCode();
            int discs = __builtin_popcountll(code.red | code.blue);
            bool four = std::abs(reference::RateCells(board.field)) == 1000;
            withFour += four;
            full += discs == 42;
            fewFreeNoFour += discs >= 36 && !four;
            SCOPED_TRACE(testing::Message() << m.name << ", position " << n);
            ExpectSameChoiceForBoth(&board);
            if (HasFatalFailure())
                return;
        }
    }
    // The mixes reach the roots they are there for.
    EXPECT_GT(withFour, 100 / kShare);
    EXPECT_GT(full, 10 / kShare);
    EXPECT_GT(fewFreeNoFour, 200 / kShare);
}

// FourMakers against HasFour, cell by cell, on random positions of play.
TEST(Pruning, FourMakingCells) {
    std::mt19937 rng(7);
    for (int n = 0; n < 3000; n++) {
        Kandrel board;
        RandomGame(rng, &board, std::uniform_int_distribution<int>(0, 42)(rng), true);
        PositionCode code = board.GetHashCode();
        uint64_t mine[2] = {Spread(code.red), Spread(code.blue)};
        uint64_t cells = (mine[0] | mine[1]) ^ (kColumnBottoms * 63);
        for (int c = 0; c < 2; c++) {
            uint64_t makers = lines::FourMakers(mine[c], cells);
            for (int bit = 0; bit < 49; bit++) {
                uint64_t cell = uint64_t(1) << bit;
                if (!(cells & cell))
                    continue;
                ASSERT_EQ((makers & cell) != 0, lines::HasFour(mine[c] | cell))
                    << "position " << n << ", colour " << c << ", cell " << bit;
            }
        }
    }
}

} // namespace
