// A compact hash table for positions that obey gravity (every column filled
// from the bottom up without a gap), the only ones play and the search produce.
//
// Such a position packs into 49 bits: per column 7 bits, the red discs at their
// rows and one marker bit just above the top disc (an empty column is the marker
// alone). The key and a 15-bit value share one 64-bit slot, so the tables of a
// reply stay small: a reply allocates its tables afresh (nothing outlives it),
// and on this machine fresh pages cost more than the probing itself.
#pragma once

#include <cassert>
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

    // Find and Insert in one probe, for a caller that computes the value only on
    // a miss: the slot that holds the key, or the free slot where it belongs.
    // Room for one more entry is made first, so the slot stays valid until Fill
    // or the next change of the table. Inline, as Rate probes for every position.
    uint64_t* Slot(uint64_t key) {
        assert(key != 0 && (key & ~kKeyMask) == 0);
        // At most three quarters full, so probes stay short and always meet a free
        // slot; a first reply's 21,900 scores then fit 32,768 slots (256 KiB).
        if ((count + 1) * 4 > size * 3)
            Grow();
        size_t i = IndexOf(key);
        for (; slots[i] != 0; i = (i + 1) & (size - 1))
            if ((slots[i] & kKeyMask) == key)
                break;
        return &slots[i];
    }
    static bool IsFree(uint64_t slot) { return slot == 0; }
    static int ValueOf(uint64_t slot) { return int(slot >> 49) - kValueOffset; }
    void Fill(uint64_t* slot, uint64_t key, int value); // *slot must be free
    void Clear();                                       // forgets every entry, frees the memory
    size_t Size() const { return count; }

  private:
    static constexpr int kValueOffset = 16384; // values -16384..16383 fit the 15 high bits
    static constexpr uint64_t kKeyMask = (uint64_t(1) << 49) - 1;

    void Grow();
    // Fibonacci hashing: the high bits of the product depend on every bit of the key.
    size_t IndexOf(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift); }

    uint64_t* slots; // key in bits 0..48, value + 16384 in bits 49..63; 0 is a free slot
    int shift;       // 64 - log2(slot count)
    size_t size;     // slot count, a power of two, 0 while nothing is held
    size_t count;
};
