// The compact table of gravity positions: linear probing on one 64-bit word per slot.
#include "PackedTable.h"

#include <cassert>
#include <cstring>

static const uint64_t kKeyMask = (uint64_t(1) << 49) - 1;
static const int kValueOffset = 16384; // values -16384..16383 fit the 15 high bits

PackedTable::PackedTable() : slots(nullptr), shift(64), size(0), count(0) {}

PackedTable::~PackedTable() {
    delete[] slots;
}

// Fibonacci hashing: the high bits of the product depend on every bit of the key.
size_t PackedTable::IndexOf(uint64_t key) const {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
}

bool PackedTable::Find(uint64_t key, int* value) const {
    if (count == 0)
        return false;
    for (size_t i = IndexOf(key);; i = (i + 1) & (size - 1)) {
        uint64_t slot = slots[i];
        if (slot == 0)
            return false;
        if ((slot & kKeyMask) == key) {
            *value = int(slot >> 49) - kValueOffset;
            return true;
        }
    }
}

void PackedTable::Insert(uint64_t key, int value) {
    assert(key != 0 && (key & ~kKeyMask) == 0);
    assert(value >= -kValueOffset && value < kValueOffset);
    // At most three quarters full, so probes stay short and always meet a free
    // slot; a first reply's 21,900 scores then fit 32,768 slots (256 KiB).
    if ((count + 1) * 4 > size * 3)
        Grow();
    size_t i = IndexOf(key);
    for (; slots[i] != 0; i = (i + 1) & (size - 1))
        if ((slots[i] & kKeyMask) == key)
            return;
    slots[i] = key | (uint64_t(value + kValueOffset) << 49);
    count++;
}

void PackedTable::Grow() {
    uint64_t* old = slots;
    size_t oldSize = size;
    size = oldSize ? oldSize * 2 : 256;
    shift = 64;
    for (size_t s = size; s > 1; s >>= 1)
        shift--;
    slots = new uint64_t[size];
    std::memset(slots, 0, size * sizeof(uint64_t));
    for (size_t j = 0; j < oldSize; j++) {
        if (old[j] == 0)
            continue;
        size_t i = IndexOf(old[j] & kKeyMask);
        while (slots[i] != 0)
            i = (i + 1) & (size - 1);
        slots[i] = old[j];
    }
    delete[] old;
}

void PackedTable::Clear() {
    delete[] slots;
    slots = nullptr;
    shift = 64;
    size = 0;
    count = 0;
}
