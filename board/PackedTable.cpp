// The compact table of gravity positions: linear probing on one 64-bit word per slot.
#include "PackedTable.h"

#include <cassert>
#include <cstring>

PackedTable::PackedTable() : slots(nullptr), shift(64), size(0), count(0) {}

PackedTable::~PackedTable() {
    delete[] slots;
}

bool PackedTable::Find(uint64_t key, int* value) const {
    // An empty table may have no slots and a shift of 64, which C++ leaves undefined for a 64-bit
    // word, so IndexOf must not run then.
    if (count == 0)
        return false;
    for (size_t i = IndexOf(key);; i = (i + 1) & (size - 1)) {
        uint64_t slot = slots[i];
        // Entries are never removed one by one, so the first free slot on the probe path proves
        // the key absent.
        if (slot == 0)
            return false;
        if ((slot & kKeyMask) == key) {
            *value = ValueOf(slot);
            return true;
        }
    }
}

void PackedTable::Insert(uint64_t key, int value) {
    uint64_t* slot = Slot(key);
    if (IsFree(*slot))
        Fill(slot, key, value);
}

void PackedTable::Fill(uint64_t* slot, uint64_t key, int value) {
    assert(slot >= slots && slot < slots + size && IsFree(*slot));
    assert(key != 0 && (key & ~kKeyMask) == 0);
    assert(value >= -kValueOffset && value < kValueOffset);
    *slot = key | (uint64_t(value + kValueOffset) << 49);
    count++;
}

void PackedTable::Grow() {
    uint64_t* old = slots;
    size_t oldSize = size;
    size = oldSize ? oldSize * 2 : 256;
    shift = 64;
    // Each halving takes one from shift: 256 slots take eight, leaving 56, so IndexOf keeps the
    // top 8 bits, 0..255.
    for (size_t s = size; s > 1; s >>= 1)
        shift--;
    slots = new uint64_t[size];
    std::memset(slots, 0, size * sizeof(uint64_t));
    for (size_t j = 0; j < oldSize; j++) {
        if (old[j] == 0)
            continue;
        // The new shift changes the index; held keys are distinct, so finding a free slot is
        // enough.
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
