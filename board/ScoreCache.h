// The board's cache of position scores, keyed by the exact content of the cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "PackedTable.h"

// One bit per cell and colour, bit index column * 6 + row (the order of Kandrel::field).
// Two masks tell every content of the 42 cells apart, which a 32-bit code cannot.
struct PositionCode {
    uint64_t red;
    uint64_t blue;
    bool operator==(const PositionCode& o) const { return red == o.red && blue == o.blue; }
    bool operator!=(const PositionCode& o) const { return !(*this == o); }
};

// Positions that obey gravity (all that play produces) live packed in one word
// each; any other content of the cells, which only a test sets up, goes to an
// ordered map. Either way the key is exact.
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

    // The search's way in, for gravity positions by their packed key.
    void InsertPacked(uint64_t key, int score) { packed.Insert(key, score); }
    // Rate's way in: one probe for the lookup and the entry that follows a miss
    // (see PackedTable::Slot).
    uint64_t* PackedSlot(uint64_t key) { return packed.Slot(key); }
    void FillPacked(uint64_t* slot, uint64_t key, int score) { packed.Fill(slot, key, score); }

  private:
    PackedTable packed;
    std::map<std::pair<uint64_t, uint64_t>, int> others;
};

// Red and blue masks with 7 bits per column (bit column * 7 + row), row 6 always
// empty, so that shifts never carry a line from one column into the next.
// Inline, as Rate spreads both colours of every position it scores.
// Column x moves up by x bits: first columns 4..6 by 4, then those that need 2
// more (2, 3, 6), then those that need 1 more (1, 3, 5), each group in one go.
inline uint64_t Spread(uint64_t code) {
    const uint64_t col = 63;
    uint64_t c = (code & ((uint64_t(1) << 24) - 1)) | ((code >> 24) << 28);
    uint64_t two = (col << 12) | (col << 18) | (col << 40); // columns 2, 3, 6 now
    c = (c & ~two) | ((c & two) << 2);
    uint64_t one = (col << 6) | (col << 20) | (col << 34); // columns 1, 3, 5 now
    return (c & ~one) | ((c & one) << 1);
}

// True when every column of the cells is one run of discs from row 0 up:
// a column's discs are 2^h - 1 exactly when adding one clears them all.
inline bool ObeysGravity(uint64_t red7, uint64_t blue7) {
    uint64_t discs = red7 | blue7;
    return ((discs + kColumnBottoms) & discs) == 0;
}
