// The board's cache of position scores, keyed by the exact content of the cells.
#pragma once

#include <cstddef>
#include <cstdint>

// One bit per cell and colour, bit index column * 6 + row (the order of Kandrel::field).
// Two masks tell every content of the 42 cells apart, which a 32-bit code cannot.
struct PositionCode {
    uint64_t red;
    uint64_t blue;
    bool operator==(const PositionCode& o) const { return red == o.red && blue == o.blue; }
    bool operator!=(const PositionCode& o) const { return !(*this == o); }
};

class ScoreCache {
  public:
    ScoreCache();
    ~ScoreCache();
    ScoreCache(const ScoreCache&) = delete;
    ScoreCache& operator=(const ScoreCache&) = delete;

    bool Find(const PositionCode& code, int* score) const; // true and *score when held
    void Insert(const PositionCode& code, int score);      // a code already held is left alone
    void Clear();                                          // forgets every entry, frees the memory
    size_t Size() const;
    // (implementation members are the engine's own)
};
