// The plain engine: the board, its score and its search written step by step,
// with a full scan of the cells for every score and an ordered map as cache.
// Slow and obvious on purpose: the fast engine is checked and timed against it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace reference {

// The score of the cells by the full scan, without any cache.
int RateCells(const int field[7][6]);

// Exact code of the cells: the red and the blue bit mask, bit column * 6 + row.
std::pair<uint64_t, uint64_t> CodeOf(const int field[7][6]);

class Board {
  public:
    int field[7][6];
    int player;
    std::map<std::pair<uint64_t, uint64_t>, int> hash;
    long rateCalls = 0; // every call of Rate, answered from the cache or not

    Board();
    void Clear();
    int Move(int move);
    int Undo(int move);
    int NextHole(int column);
    int Rate();
    int Max(int depth, int maxdepth);
    int Min(int depth, int maxdepth);
    int DoMove();
};

} // namespace reference
