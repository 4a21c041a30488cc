// Engine internals shared by the score and the search: the 25 lines of the
// board on which a disc can earn anything, the tabulated value of every
// content of such a line, and bit-mask tests for lines of four.
//
// The score of a position without a line of four is the sum of the column
// weights of its discs plus, for every disc and each of its four directions,
// a term that depends only on the cells of the line through the disc in that
// direction. Summed per line instead of per disc, every line contributes a
// value fixed by its content alone, and a line shorter than four cells never
// contributes (a block there has no room to grow to four). So the score is one
// table entry per line (a column's entry carries its discs' weights as well),
// and a disc dropped or taken back changes at most four of those entries.
//
// A line's entry is read at index (red bits << length | blue bits), one bit per
// cell of the line. All masks here have 7 bits per column (see Spread in
// ScoreCache.h): bit column * 7 + row, row 6 always empty.
#pragma once

#include <cstdint>

#include "ScoreCache.h"

namespace lines {

const int kLines = 25;   // 7 columns, 6 rows, 6 rising and 6 falling diagonals
const int kColumns = 0;  // lines 0..6: column x
const int kRows = 7;     // lines 7..12: row y
const int kRising = 13;  // lines 13..18: rising diagonals, up and to the right
const int kFalling = 19; // lines 19..24: falling diagonals, down and to the right

// A line: where its first cell lies in the masks, the step to the next cell,
// how many cells it has and where its part of the value table begins.
struct Line {
    int first;      // bit of the first cell (lowest column; in a column, row 0)
    int step;       // 1 column, 7 row, 8 rising, 6 falling diagonal
    int length;     // 4..7
    int table;      // start of the line's entries in Tables::value
    uint64_t cells; // the line's cells in a mask shifted down by `first`
};

// The lines through one cell, and the index bits that a red or blue disc there sets.
struct CellLines {
    int count;
    int line[4];
    int bit[2][4]; // [0] red, [1] blue
};

const int kValues = 16384 + 4 * 4096 + 4096 + 1024 + 256;

struct Tables {
    // Line values; entries of contents that hold four are 0 (fours are found
    // with the bit masks). Column tables include the column weight of their discs.
    int16_t value[kValues];
    Line line[kLines];
    CellLines cell[7][6];
};

// Built on first use, then read only (safe to share between threads).
const Tables& GetTables();

inline bool HasFour(uint64_t b) {
    const int shifts[4] = {1, 7, 6, 8}; // column, row, falling, rising diagonal
    for (int s : shifts) {
        uint64_t pairs = b & (b >> s);
        if (pairs & (pairs >> (2 * s)))
            return true;
    }
    return false;
}

// Every disc that lies on an unbroken line of four or more of its colour.
inline uint64_t FourCells(uint64_t b) {
    const int shifts[4] = {1, 7, 6, 8};
    uint64_t cells = 0;
    for (int s : shifts) {
        uint64_t starts = b & (b >> s) & (b >> (2 * s)) & (b >> (3 * s));
        cells |= starts | (starts << s) | (starts << (2 * s)) | (starts << (3 * s));
    }
    return cells;
}

// The win score when either colour has four: that of the first such disc in the
// scan order (column by column, bottom up), which the 7-bit layout keeps.
// 0 when neither colour has four.
inline int WinScore(uint64_t red7, uint64_t blue7) {
    if (!HasFour(red7) && !HasFour(blue7))
        return 0;
    uint64_t red = FourCells(red7);
    uint64_t blue = FourCells(blue7);
    if ((red | blue) == 0)
        return 0;
    uint64_t first = (red | blue) & (~(red | blue) + 1);
    return (first & red) ? 1000 : -1000;
}

// The cells of a line as `length` bits, from a mask. A multiplication gathers
// cells `step` bits apart into adjacent bits: the partial products land on
// different bits, so nothing carries into the result. Falling diagonals come
// out in reverse order, which leaves a line's value unchanged.
template <int step> inline int LineBits(uint64_t mask7, const Line& l) {
    uint64_t cells = (mask7 >> l.first) & l.cells;
    if (step == 1)
        return int(cells);
    if (step == 7) // multiplier sum 2^(57 - 6k)
        return int((cells * 0x0208208208200000ull) >> 57);
    if (step == 8) // multiplier sum 2^(57 - 7k)
        return int((cells * 0x0204081020408000ull) >> 57);
    return int((cells * 0x8102040810200000ull) >> (64 - l.length)); // sum 2^(63 - 7k)
}

// The sum of the entries of the lines first .. first + count - 1, all of one step.
template <int step>
inline int SumLines(const Tables& t, int first, int count, uint64_t red7, uint64_t blue7) {
    int sum = 0;
    for (int i = first; i < first + count; i++) {
        const Line& l = t.line[i];
        int red = LineBits<step>(red7, l);
        int blue = LineBits<step>(blue7, l);
        sum += t.value[l.table + (red << l.length) + blue];
    }
    return sum;
}

// The score of cells without a line of four: the sum of the 25 line entries.
inline int Heuristic(uint64_t red7, uint64_t blue7) {
    const Tables& t = GetTables();
    return SumLines<1>(t, kColumns, 7, red7, blue7) + SumLines<7>(t, kRows, 6, red7, blue7) +
           SumLines<8>(t, kRising, 6, red7, blue7) + SumLines<6>(t, kFalling, 6, red7, blue7);
}

} // namespace lines
