// The score cache: gravity positions packed, anything else in a plain map.
#include "ScoreCache.h"

// Column x moves up by x bits: first columns 4..6 by 4, then those that need 2
// more (2, 3, 6), then those that need 1 more (1, 3, 5), each group in one go.
uint64_t Spread(uint64_t code) {
    const uint64_t col = 63;
    uint64_t c = (code & ((uint64_t(1) << 24) - 1)) | ((code >> 24) << 28);
    uint64_t two = (col << 12) | (col << 18) | (col << 40); // columns 2, 3, 6 now
    c = (c & ~two) | ((c & two) << 2);
    uint64_t one = (col << 6) | (col << 20) | (col << 34); // columns 1, 3, 5 now
    return (c & ~one) | ((c & one) << 1);
}

// A column's discs are 2^h - 1 exactly when adding one clears them all.
bool ObeysGravity(uint64_t red7, uint64_t blue7) {
    uint64_t discs = red7 | blue7;
    return ((discs + kColumnBottoms) & discs) == 0;
}

ScoreCache::ScoreCache() {}

ScoreCache::~ScoreCache() {}

bool ScoreCache::Find(const PositionCode& code, int* score) const {
    uint64_t red7 = Spread(code.red), blue7 = Spread(code.blue);
    if ((code.red & code.blue) == 0 && ObeysGravity(red7, blue7))
        return packed.Find(PackedTable::KeyOf(red7, blue7), score);
    auto it = others.find({code.red, code.blue});
    if (it == others.end())
        return false;
    *score = it->second;
    return true;
}

void ScoreCache::Insert(const PositionCode& code, int score) {
    uint64_t red7 = Spread(code.red), blue7 = Spread(code.blue);
    if ((code.red & code.blue) == 0 && ObeysGravity(red7, blue7))
        packed.Insert(PackedTable::KeyOf(red7, blue7), score);
    else
        others.insert({{code.red, code.blue}, score});
}

void ScoreCache::Clear() {
    packed.Clear();
    others.clear();
}

size_t ScoreCache::Size() const {
    return packed.Size() + others.size();
}
