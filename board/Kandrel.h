// The game position: 7 columns of 6 cells, the side to move and a cache of
// position scores, with the computer's move search and its worker thread.
// Nothing here knows about the screen: the engine builds and runs alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ScoreCache.h"
#include "Thread.h"

class Kandrel {
  public:
    int field[7][6]; // [column 0..6, left to right][row 0..5, bottom up]: 0, 1 red, -1 blue
    int player;      // side to move: 1 red, -1 blue
    ScoreCache hash; // scores of positions already rated, keyed by their exact code

    Kandrel();
    void Copy(Kandrel* copy);
    ~Kandrel();
    void Clear();
    int Move(int move);
    int Undo(int move);
    int NextHole(int column);
    PositionCode GetHashCode();
    int DoMove();
    static void DoAsync(Kandrel* game);
    int Max(int depth, int maxdepth);
    int Min(int depth, int maxdepth);
    int Rate();

    // Boards live behind pointers; Copy is the only way to carry a position over.
    Kandrel(const Kandrel&) = delete;
    Kandrel& operator=(const Kandrel&) = delete;
};

// 1 while a worker computes the computer's move and owns the shell's board.
// The worker clears it with release ordering; readers load it with acquire.
extern std::atomic<int> MoveDone;
// The worker's own board, made by the first computer move, kept to the end.
extern Kandrel* tempGame;
// The most recently started worker, null before the first computer move.
extern ThreadHandle thread;

// Held by the worker while it writes its move back into the shell's board, and
// by the frame while it reads that board, so a frame never shows half a move.
extern std::mutex boardLock;

// Waits for a running worker, then frees the worker's board. Called once at the end.
void DeleteTemp();
