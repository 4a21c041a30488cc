// The hand-off between the shell and the worker thread: the shell sets
// MoveDone and calls DoAsync, the worker plays the computer's move on its own
// board and writes it back. These tests play that hand-off many times, read
// the board from another thread while workers write back, end the program in
// the middle of a search and make the thread start fail. They are meant to run
// under ThreadSanitizer and AddressSanitizer too.
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The worker's board keeps its cache from one move to the next, and the
// search leaves no score there in these positions: an entry put in before a
// hand-off shows whether the move empties it afterwards. No worker runs now.
void FillWorkersCache() {
    if (tempGame != nullptr)
        tempGame->hash.Insert(PositionCode{1, 0}, 5);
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

            FillWorkersCache();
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

// The machine's own reason for a failed start, as the seam gives it: no thread left.
std::string NoThreadLeft() {
    return std::strerror(EAGAIN);
}

// The lines the game has said on standard error about failed starts, over the
// whole test program: it says it once in a run, whichever test comes first.
int failedStartLines = 0;

// Counts the failed-start lines in what a test captured from standard error.
void CountFailedStartLines(const std::string& err) {
    const std::string line = "kandrel: cannot start a thread for the computer (" + NoThreadLeft() +
                             "); it thinks between frames instead\n";
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) {
        failedStartLines++;
    }
    EXPECT_EQ(failedStartLines, 1) << "what this test's moves said:\n" << err;
}

// With no thread to be had, the computer thinks on the shell's thread: its
// move is in and the flag down by the time DoAsync returns, with the worker's
// board made and its cache emptied as a worker leaves them, the shell's cache
// untouched. The player is told once, not at every move; the next start that
// the system allows runs on a worker again.
TEST_F(AsyncTest, FailureToStartTheWorkerStillPlaysTheComputersMove) {
    threadStartFails = true;
    testing::internal::CaptureStderr();
    for (int column : {3, 2, 4}) {
        SCOPED_TRACE("red in column " + std::to_string(column));
        game->Move(column);
        Position before = Snapshot(*game);
        size_t cached = game->hash.Size();
        FillWorkersCache();
        HandOver(game);
        EXPECT_EQ(MoveDone.load(std::memory_order_acquire), 0);
        Position after = Snapshot(*game);
        EXPECT_TRUE(IsOneMoveLater(before, after));
        ASSERT_NE(tempGame, nullptr);
        EXPECT_TRUE(Snapshot(*tempGame) == after);
        EXPECT_EQ(tempGame->hash.Size(), 0u);
        EXPECT_EQ(game->hash.Size(), cached);
        EXPECT_EQ(thread, nullptr);
    }
    CountFailedStartLines(testing::internal::GetCapturedStderr());

    threadStartFails = false;
    game->Move(5);
    Position before = Snapshot(*game);
    HandOver(game);
    EXPECT_NE(thread, nullptr) << "the next move asks for a thread again";
    WaitForMove();
    EXPECT_TRUE(IsOneMoveLater(before, Snapshot(*game)));
}

// Puts a position on the board; its score cache is left as it is.
void Restore(Kandrel* board, const Position& p) {
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            board->field[x][y] = p.field[x][y];
        }
    }
    board->player = p.player;
}

// Without a thread the computer picks the column that a worker picks: on a
// table of positions, from the first reply to a forced block, and on random
// crowded boards.
TEST_F(AsyncTest, FailureToStartTheWorkerGivesTheWorkersColumn) {
    const char* const table[] = {
        "3",                         // the first reply
        "0",                         // the first reply to a corner
        "3 3 4 4 2",                 // red has three in the bottom row, open at both ends
        "3 2 3 2 3",                 // red has three in column 3: blue blocks
        "6 5 4 3 2 1 0 0 1 2 3 4 5", // a full bottom row
    };
    std::vector<Position> positions;
    for (const char* moves : table) {
        game->Clear();
        std::istringstream in(moves);
        for (int column; in >> column;) {
            ASSERT_NE(game->Move(column), -1) << moves;
        }
        ASSERT_TRUE(GameGoesOn(game)) << moves;
        positions.push_back(Snapshot(*game));
    }
    std::mt19937 rng(11);
    while (positions.size() < std::size(table) + 20) {
        SetUpPosition(game, rng, 20 + 2 * (positions.size() % 6));
        game->Move(RandomFreeColumn(game, rng));
        if (GameGoesOn(game)) {
            positions.push_back(Snapshot(*game));
        }
    }

    testing::internal::CaptureStderr();
    for (size_t i = 0; i < positions.size(); i++) {
        SCOPED_TRACE("position " + std::to_string(i));
        Restore(game, positions[i]);
        HandOver(game);
        WaitForMove();
        Position byWorker = Snapshot(*game);
        EXPECT_TRUE(IsOneMoveLater(positions[i], byWorker));

        Restore(game, positions[i]);
        threadStartFails = true;
        HandOver(game);
        threadStartFails = false;
        EXPECT_EQ(MoveDone.load(std::memory_order_acquire), 0);
        EXPECT_TRUE(Snapshot(*game) == byWorker);
    }
    CountFailedStartLines(testing::internal::GetCapturedStderr());
}

// A full board handed over: the worker plays nothing, copies it back unchanged,
// still empties its cache and clears the flag.
TEST_F(AsyncTest, FullBoardComesBackUnchanged) {
    game->Move(3); // a move first, so that the worker's board is there to fill
    HandOver(game);
    WaitForMove();
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            game->field[x][y] = (x + y) % 2 == 0 ? 1 : -1;
        }
    }
    game->player = 1; // 21 discs each: red to move
    Position before = Snapshot(*game);
    FillWorkersCache();
    HandOver(game);
    WaitForMove();
    EXPECT_TRUE(Snapshot(*game) == before);
    EXPECT_EQ(tempGame->hash.Size(), 0u);
}

} // namespace
