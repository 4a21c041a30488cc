// The score cache: gravity positions packed, anything else in a plain map.
#include "ScoreCache.h"

ScoreCache::ScoreCache() {}

ScoreCache::~ScoreCache() {}

bool ScoreCache::Find(const PositionCode& code, int* score) const {
    uint64_t red7 = Spread(code.red), blue7 = Spread(code.blue);
    // A cell set in both masks can pass the gravity test yet share a key: red 1 with blue 1 packs
    // like red 1 alone, so such codes go to the map.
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
    // This must stay the same test as in Find, or stored codes would be missed.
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
    // No code is in both stores, so none counts twice.
    return packed.Size() + others.size();
}
