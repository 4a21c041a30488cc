// The hand-off between the shell and the worker thread: the shell sets
// MoveDone and calls DoAsync, the worker plays the computer's move on its own
// board and writes it back. These tests play that hand-off many times, read
// the board from another thread while workers write back, end the program in
// the middle of a search and make the thread start fail. They are meant to run
// under ThreadSanitizer and AddressSanitizer too.
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "Kandrel.h"

namespace {

// Cells and side to move of a board, comparable as a value.
struct Position {
    int field[7][6];
    int player;
};

Position Snapshot(const Kandrel& board) {
    Position p;
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            p.field[x][y] = board.field[x][y];
        }
    }
    p.player = board.player;
    return p;
}

bool operator==(const Position& a, const Position& b) {
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            if (a.field[x][y] != b.field[x][y]) {
                return false;
            }
        }
    }
    return a.player == b.player;
}

int DiscsInColumn(const Position& p, int x) {
    int y = 0;
    while (y < 6 && p.field[x][y] != 0) {
        y++;
    }
    return y;
}

// True when after is before with exactly one disc of the side that was to move
// dropped on top of some column, and the turn passed: one whole move, no more.
bool IsOneMoveLater(const Position& before, const Position& after) {
    if (after.player != -before.player) {
        return false;
    }
    int changed = 0;
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            if (before.field[x][y] == after.field[x][y]) {
                continue;
            }
            changed++;
            bool landed = before.field[x][y] == 0 && after.field[x][y] == before.player &&
                          y == DiscsInColumn(before, x);
            if (!landed) {
                return false;
            }
        }
    }
    return changed == 1;
}

bool BoardIsFull(Kandrel* board) {
    for (int x = 0; x < 7; x++) {
        if (board->NextHole(x) != -1) {
            return false;
        }
    }
    return true;
}

// The shell's own test for the end of a game: a line of four or a full board.
bool GameGoesOn(Kandrel* board) {
    return std::abs(board->Rate()) != 1000 && !BoardIsFull(board);
}

int RandomFreeColumn(Kandrel* board, std::mt19937& rng) {
    int free[7];
    int count = 0;
    for (int x = 0; x < 7; x++) {
        if (board->NextHole(x) != -1) {
            free[count++] = x;
        }
    }
    if (count == 0) {
        return -1;
    }
    return free[std::uniform_int_distribution<int>(0, count - 1)(rng)];
}

// A random position of the given (even) number of discs, red to move, with no
// line of four. Crowded boards keep the depth-6 searches short.
void SetUpPosition(Kandrel* board, std::mt19937& rng, int discs) {
    assert(discs % 2 == 0);
    board->Clear();
    int placed = 0;
    int misses = 0;
    while (placed < discs) {
        int column = RandomFreeColumn(board, rng);
        if (column >= 0) {
            board->Move(column);
            if (std::abs(board->Rate()) != 1000) {
                placed++;
                continue;
            }
            board->Undo(column);
        }
        if (++misses > 100) { // a dead end: start afresh
            board->Clear();
            placed = 0;
            misses = 0;
        }
    }
}

// The shell's side of the hand-off: the flag goes up before the worker starts.
void HandOver(Kandrel* game) {
    MoveDone = 1;
    Kandrel::DoAsync(game);
}

// What a frame does: look at the flag with acquire ordering until it is down.
void WaitForMove() {
    while (MoveDone.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}

// The shell's board, and the end of the program after every test.
class AsyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MoveDone.load(), 0);
        ASSERT_EQ(tempGame, nullptr);
        ASSERT_EQ(thread, nullptr);
        game = new Kandrel();
    }
    void TearDown() override {
        threadStartFails = false;
        DeleteTemp();
        delete game;
    }
    Kandrel* game = nullptr;
};

TEST_F(AsyncTest, HandOffsGiveTheWorkersMoveAndLeaveTheShellsCacheAlone) {
    std::mt19937 rng(4);
    Kandrel* firstWorkerBoard = nullptr;
    int handOffs = 0;
    for (int round = 0; round < 300; round++) {
        // A couple of whole games from the empty board, the rest from crowded ones.
        SetUpPosition(game, rng, round < 2 ? 0 : 22 + 2 * (round % 5));
        while (true) {
            int column = RandomFreeColumn(game, rng);
            ASSERT_GE(column, 0);
            game->Move(column);
            if (!GameGoesOn(game)) {
                break;
            }
            Position before = Snapshot(*game);
            PositionCode code = game->GetHashCode();
            int score = game->Rate();
            size_t cached = game->hash.Size();

            HandOver(game);
            WaitForMove();

            // The first read of 0 already finds the move in: the flag never comes down early.
            Position after = Snapshot(*game);
            ASSERT_TRUE(IsOneMoveLater(before, after)) << "hand-off " << handOffs;
            ASSERT_TRUE(Snapshot(*tempGame) == after);
            EXPECT_EQ(tempGame->hash.Size(), 0u);
            EXPECT_EQ(game->hash.Size(), cached);
            int held = 0;
            EXPECT_TRUE(game->hash.Find(code, &held));
            EXPECT_EQ(held, score);
            if (firstWorkerBoard == nullptr) {
                firstWorkerBoard = tempGame;
            }
            ASSERT_EQ(tempGame, firstWorkerBoard) << "the worker's board is made once";
            handOffs++;
            if (!GameGoesOn(game)) {
                break;
            }
        }
    }
    EXPECT_GT(handOffs, 300); // the loop really played
}

// A frame reads the board under boardLock while a worker may be writing back.
// Every snapshot must be the handed-over position or that position one whole
// move later, never a mixture.
TEST_F(AsyncTest, ReaderUnderTheLockNeverSeesHalfAMove) {
    Position published; // what the shell handed over; guarded by boardLock
    {
        std::lock_guard<std::mutex> hold(boardLock);
        published = Snapshot(*game);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> beforeSeen{0};
    std::atomic<int> afterSeen{0};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!stop.load()) {
            Position seen;
            Position handed;
            {
                std::lock_guard<std::mutex> hold(boardLock);
                seen = Snapshot(*game);
                handed = published;
            }
            if (seen == handed) {
                beforeSeen++;
            } else if (IsOneMoveLater(handed, seen)) {
                afterSeen++;
            } else {
                mixed++;
            }
        }
    });

    std::mt19937 rng(7);
    Kandrel* scratch = new Kandrel();
    const int handOffs = 200;
    for (int i = 0; i < handOffs; i++) {
        SetUpPosition(scratch, rng, 24 + 2 * (i % 4));
        scratch->Move(RandomFreeColumn(scratch, rng));
        {
            // Unlike the real shell, this one writes from another thread than the reader.
            std::lock_guard<std::mutex> hold(boardLock);
            game->Copy(scratch);
            published = Snapshot(*game);
        }
        int seenAfter = afterSeen.load();
        HandOver(game);
        WaitForMove();
        // Let the reader look at the finished move before the next position replaces it.
        while (afterSeen.load() == seenAfter && mixed.load() == 0) {
            std::this_thread::yield();
        }
    }
    stop = true;
    reader.join();
    delete scratch;

    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GE(afterSeen.load(), handOffs);
    EXPECT_GT(beforeSeen.load(), 0);
}

// Escape while the computer thinks: DeleteTemp must wait for the copy back and
// free nothing the worker still uses (AddressSanitizer reports a use after free).
TEST_F(AsyncTest, EndingWhileTheWorkerComputesWaitsForItsMove) {
    // The first move, when the worker still has to make its board, and a later one.
    for (bool firstMove : {true, false}) {
        SCOPED_TRACE(firstMove ? "first computer move" : "later computer move");
        if (!firstMove) {
            game->Clear();
            game->Move(0);
            HandOver(game);
            WaitForMove();
            ASSERT_NE(tempGame, nullptr);
        }
        game->Move(3);
        Position before = Snapshot(*game);
        HandOver(game); // an open board: the longest search there is
        DeleteTemp();
        EXPECT_EQ(MoveDone.load(std::memory_order_acquire), 0);
        EXPECT_TRUE(IsOneMoveLater(before, Snapshot(*game)));
        EXPECT_EQ(tempGame, nullptr);
        EXPECT_EQ(thread, nullptr);
        game->Clear();
    }
}

TEST_F(AsyncTest, EndingBeforeTheFirstComputerMoveDoesNothing) {
    game->Move(2);
    Position before = Snapshot(*game);
    DeleteTemp();
    EXPECT_EQ(tempGame, nullptr);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(MoveDone.load(), 0);
    EXPECT_TRUE(Snapshot(*game) == before);
}

// With no thread to be had, the flag comes down at once and the board stays as
// it was, so the game never hangs in "computer thinking"; the next start works.
TEST_F(AsyncTest, FailureToStartTheWorkerClearsTheFlagAndKeepsTheBoard) {
    game->Move(3);
    HandOver(game);
    WaitForMove();
    Kandrel* workerBoard = tempGame;
    game->Move(2);
    Position before = Snapshot(*game);

    threadStartFails = true;
    HandOver(game);
    EXPECT_EQ(MoveDone.load(std::memory_order_acquire), 0);
    EXPECT_TRUE(Snapshot(*game) == before);
    EXPECT_EQ(thread, nullptr) << "the previous worker's handle is released, no new one";
    EXPECT_EQ(tempGame, workerBoard);

    threadStartFails = false;
    HandOver(game);
    WaitForMove();
    EXPECT_TRUE(IsOneMoveLater(before, Snapshot(*game)));
}

// A full board handed over: the worker plays nothing, copies it back unchanged
// and still clears the flag.
TEST_F(AsyncTest, FullBoardComesBackUnchanged) {
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            game->field[x][y] = (x + y) % 2 == 0 ? 1 : -1;
        }
    }
    game->player = 1; // 21 discs each: red to move
    Position before = Snapshot(*game);
    HandOver(game);
    WaitForMove();
    EXPECT_TRUE(Snapshot(*game) == before);
    EXPECT_EQ(tempGame->hash.Size(), 0u);
}

} // namespace
