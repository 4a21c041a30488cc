// A compact hash table for positions that obey gravity (every column filled
// from the bottom up without a gap), the only ones play and the search produce.
//
// Such a position packs into 49 bits: per column 7 bits, the red discs at their
// rows and one marker bit just above the top disc (an empty column is the marker
// alone). The key and a 15-bit value share one 64-bit slot, so the tables of a
// reply stay small: a reply allocates its tables afresh (nothing outlives it),
// and on this machine fresh pages cost more than the probing itself.
#pragma once

#include <cstddef>
#include <cstdint>

const uint64_t kColumnBottoms = 0x0040810204081ull; // bit column * 7 of each column

class PackedTable {
  public:
    PackedTable();
    ~PackedTable();
    PackedTable(const PackedTable&) = delete;
    PackedTable& operator=(const PackedTable&) = delete;

    // The key of a position given as red and blue masks with 7 bits per column.
    // Call only for cells that obey gravity.
    static uint64_t KeyOf(uint64_t red7, uint64_t blue7) {
        return red7 | ((red7 | blue7) + kColumnBottoms);
    }

    bool Find(uint64_t key, int* value) const;
    void Insert(uint64_t key, int value); // a key already held is left alone
    void Clear();                         // forgets every entry, frees the memory
    size_t Size() const { return count; }

  private:
    void Grow();
    size_t IndexOf(uint64_t key) const;

    uint64_t* slots; // key in bits 0..48, value + 16384 in bits 49..63; 0 is a free slot
    int shift;       // 64 - log2(slot count)
    size_t size;     // slot count, a power of two, 0 while nothing is held
    size_t count;
};
