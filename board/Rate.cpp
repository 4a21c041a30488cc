// The position score and its cache. The score is computed from tables of line
// values (see Lines.h) and gives, for every content of the 42 cells, the same
// number as the game's scan of every disc in every direction.
#include <cassert>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kandrel.h"
#include "Lines.h"

// Rate for cells that break gravity: the same rules, with the cache's map.
static int RateOther(ScoreCache* hash, const PositionCode& code, uint64_t red7, uint64_t blue7) {
    int result;
    if (hash->Find(code, &result))
        return result;
    int win = lines::WinScore(red7, blue7);
    if (win != 0)
        return win;
    result = lines::Heuristic(red7, blue7);
    assert(result > -1000 && result < 1000);
    hash->Insert(code, result);
    return result;
}

#if defined(__SSE2__)
// The empty and the blue cells among 16 in a row, as bits 0..15. Signed
// saturation keeps a cell's sign and whether it is 0, so four cells of 32 bits
// pack into four bytes and one byte mask tells both.
static inline void SixteenCells(const int* cells, uint32_t* empty, uint32_t* blue) {
    const __m128i* p = reinterpret_cast<const __m128i*>(cells);
    __m128i low = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
    __m128i high = _mm_packs_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
    __m128i bytes = _mm_packs_epi16(low, high);
    *empty = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    *blue = uint32_t(_mm_movemask_epi8(bytes));
}
#endif

// The exact code of the cells: one bit per cell and colour (bit column * 6 + row).
// A 32-bit code would let two positions share an entry and answer one with the
// other's score, even with a win; this one never does.
PositionCode Kandrel::GetHashCode() {
    // The cells lie column after column in memory, the order of the code's bits.
    const int* cells = &field[0][0];
    uint64_t empty = 0, blue = 0;
#if defined(__SSE2__)
    // Cells 0..15, 16..31 and 26..41: the last block overlaps the second so that
    // no read goes past the 42 cells, and the cells read twice give equal bits.
    uint32_t e[3], b[3];
    SixteenCells(cells, &e[0], &b[0]);
    SixteenCells(cells + 16, &e[1], &b[1]);
    SixteenCells(cells + 26, &e[2], &b[2]);
    empty = e[0] | uint64_t(e[1]) << 16 | uint64_t(e[2]) << 26;
    blue = b[0] | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 26;
#else
    for (int i = 0; i < 42; i++) {
        empty |= uint64_t(cells[i] == 0) << i;
        blue |= uint64_t(cells[i] < 0) << i;
    }
#endif
    uint64_t discs = ~empty & ((uint64_t(1) << 42) - 1);
    return PositionCode{discs & ~blue, blue};
}

int Kandrel::Rate() {
    PositionCode code = GetHashCode();
    uint64_t red7 = Spread(code.red), blue7 = Spread(code.blue);
    // Cells that break gravity (only tests set them up) take the cache's slow way.
    if (!ObeysGravity(red7, blue7))
        return RateOther(&hash, code, red7, blue7);
    // Positions of play go to the packed table by a key made from the masks at
    // hand, with one probe for the lookup and the entry that may follow.
    uint64_t key = PackedTable::KeyOf(red7, blue7);
    uint64_t* slot = hash.PackedSlot(key);
    if (!PackedTable::IsFree(*slot))
        return PackedTable::ValueOf(*slot);
    // A line of four decides alone, and its score is never stored.
    int win = lines::WinScore(red7, blue7);
    if (win != 0)
        return win;
    int result = lines::Heuristic(red7, blue7);
    assert(result > -1000 && result < 1000);
    hash.FillPacked(slot, key, result);
    return result;
}
