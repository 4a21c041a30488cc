// The position score and its cache. The score is computed from tables of line
// values (see Lines.h) and gives, for every content of the 42 cells, the same
// number as the game's scan of every disc in every direction.
#include <cassert>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kandrel.h"
#include "Lines.h"

// The exact code of the cells: one bit per cell and colour (bit column * 6 + row).
// A 32-bit code would let two positions share an entry and answer one with the
// other's score, even with a win; this one never does.
PositionCode Kandrel::GetHashCode() {
    // The cells lie column after column in memory, the order of the code's bits.
    const int* cells = &field[0][0];
    uint64_t discs = 0, blue = 0;
    int i = 0;
#if defined(__SSE2__)
    // Four cells at a time: the sign bits mark blue, a compare with 0 the empty cells.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= 42; i += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
        uint64_t empty = uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, zero))));
        discs |= (empty ^ 15) << i;
        blue |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(four))) << i;
    }
#endif
    for (; i < 42; i++) {
        // Bit 0 of a cell value is set for either colour, the sign bit only for blue.
        uint32_t v = uint32_t(cells[i]);
        discs |= uint64_t(v & 1) << i;
        blue |= uint64_t(v >> 31) << i;
    }
    return PositionCode{discs & ~blue, blue};
}

int Kandrel::Rate() {
    PositionCode code = GetHashCode();
    uint64_t red7 = Spread(code.red), blue7 = Spread(code.blue);
    // Positions of play go to the packed table by a key made from the masks at hand.
    bool packed = ObeysGravity(red7, blue7);
    uint64_t key = PackedTable::KeyOf(red7, blue7);
    int result;
    if (packed ? hash.FindPacked(key, &result) : hash.Find(code, &result))
        return result;
    // A line of four decides alone, and its score is never stored.
    int win = lines::WinScore(red7, blue7);
    if (win != 0)
        return win;
    result = lines::Heuristic(red7, blue7);
    assert(result > -1000 && result < 1000);
    if (packed)
        hash.InsertPacked(key, result);
    else
        hash.Insert(code, result);
    return result;
}
