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

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ScoreCache.h"

namespace lines {

const int kLines = 25;   // 7 columns, 6 rows, 6 rising and 6 falling diagonals
const int kColumns = 0;  // lines 0..6: column x
const int kRows = 7;     // lines 7..12: row y
const int kRising = 13;  // lines 13..18: rising diagonals, up and to the right
const int kFalling = 19; // lines 19..24: falling diagonals, down and to the right

// Where each kind of line has its part of Tables::value.
const int kRowTable = 0;        // 7 cells
const int kColumnTable = 16384; // 6 cells, one per weight 0..3
constexpr int kDiagonalTable[3] = {32768 + 4096 + 1024, 32768 + 4096, 32768}; // 4, 5, 6 cells
const int kValues = 16384 + 4 * 4096 + 4096 + 1024 + 256;

// A line: where its first cell lies in the masks, the step to the next cell,
// how many cells it has and where its part of the value table begins.
struct Line {
    int first;      // bit of the first cell (lowest column; in a column, row 0)
    int step;       // 1 column, 7 row, 8 rising, 6 falling diagonal
    int length;     // 4..7
    int table;      // start of the line's entries in Tables::value
    uint64_t cells; // the line's cells in a mask shifted down by `first`
};

// The line from cell (x, y) in direction (dx, dy).
constexpr Line MakeLine(int x, int y, int dx, int dy, int length, int table) {
    int step = dx * 7 + dy;
    uint64_t cells = 0;
    for (int k = 0; k < length; k++)
        cells |= uint64_t(1) << (k * step);
    return Line{x * 7 + y, step, length, table, cells};
}

struct LineSet {
    Line line[kLines];
};

// The 25 lines, known to the compiler: the score then reads every line with
// constant shifts and masks, and no line data is loaded at run time.
constexpr LineSet MakeLines() {
    LineSet s{};
    for (int x = 0; x < 7; x++) {
        int weight = 3 - (x > 3 ? x - 3 : 3 - x);
        s.line[kColumns + x] = MakeLine(x, 0, 0, 1, 6, kColumnTable + weight * 4096);
    }
    for (int y = 0; y < 6; y++)
        s.line[kRows + y] = MakeLine(0, y, 1, 0, 7, kRowTable);
    // Diagonals of four cells or more: rising from (0, 2), (0, 1), (0, 0), (1, 0),
    // (2, 0), (3, 0); falling from (0, 3), (0, 4), (0, 5), (1, 5), (2, 5), (3, 5).
    const int starts[6][2] = {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const int lengths[6] = {4, 5, 6, 6, 5, 4};
    for (int i = 0; i < 6; i++) {
        int x = starts[i][0], y = starts[i][1], length = lengths[i];
        int table = kDiagonalTable[length - 4];
        s.line[kRising + i] = MakeLine(x, y, 1, 1, length, table);
        s.line[kFalling + i] = MakeLine(x, 5 - y, 1, -1, length, table);
    }
    return s;
}

inline constexpr LineSet kLineSet = MakeLines();

// The lines through one cell, and the index bits that a red or blue disc there sets.
struct CellLines {
    int count;
    int line[4];
    int bit[2][4]; // [0] red, [1] blue
};

struct Tables {
    // Line values; entries of contents that hold four are 0 (fours are found
    // with the bit masks). Column tables include the column weight of their discs.
    int16_t value[kValues];
    Line line[kLines];
    CellLines cell[7][6];
};

// Builds the tables; only GetTables calls it.
const Tables& BuildTables();

// Built on first use, then read only (safe to share between threads). Inline,
// so that the score's hot path pays only the check that the tables exist.
inline const Tables& GetTables() {
    static const Tables& tables = BuildTables();
    return tables;
}

// Pairs of discs `s` bits apart, then pairs of such pairs: a line of four along s.
template <int s> inline uint64_t FourStarts(uint64_t b) {
    uint64_t pairs = b & (b >> s);
    return pairs & (pairs >> (2 * s));
}

// Written out per direction, without a loop: this runs for every scored position.
inline bool HasFour(uint64_t b) {
    // column, row, falling, rising diagonal
    return (FourStarts<1>(b) | FourStarts<7>(b) | FourStarts<6>(b) | FourStarts<8>(b)) != 0;
}

// The cells x for which b holds the three other cells of a line of four along
// s through x: x-3s..x-s, x-2s..x+s, x-s..x+2s or x+s..x+3s.
template <int s> inline uint64_t ThreeAround(uint64_t b) {
    uint64_t below = (b << s) & (b << (2 * s)); // x-s and x-2s
    uint64_t above = (b >> s) & (b >> (2 * s)); // x+s and x+2s
    return (below & ((b << (3 * s)) | (b >> s))) | (above & ((b << s) | (b >> (3 * s))));
}

// The cells of `open` where one more disc of `mine` makes a line of four. Row 6
// is never in `mine`, so no line runs from one column into the next; `open`
// must hold cells of rows 0..5 only. With no four in `mine`, a cell is here
// exactly when HasFour(mine | cell).
inline uint64_t FourMakers(uint64_t mine, uint64_t open) {
    return (ThreeAround<1>(mine) | ThreeAround<7>(mine) | ThreeAround<6>(mine) |
            ThreeAround<8>(mine)) &
           open;
}

// The discs of a line of four or more along s that starts at a bit of `starts`.
template <int s> inline uint64_t FourCellsAlong(uint64_t b) {
    uint64_t starts = FourStarts<s>(b);
    return starts | (starts << s) | (starts << (2 * s)) | (starts << (3 * s));
}

// Every disc that lies on an unbroken line of four or more of its colour.
inline uint64_t FourCells(uint64_t b) {
    return FourCellsAlong<1>(b) | FourCellsAlong<7>(b) | FourCellsAlong<6>(b) |
           FourCellsAlong<8>(b);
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

// The cells of line i as `length` bits, from a mask. A multiplication gathers
// cells `step` bits apart into adjacent bits: the partial products land on
// different bits, so nothing carries into the result. Falling diagonals come
// out in reverse order, which leaves a line's value unchanged.
template <int i> inline int LineBits(uint64_t mask7) {
    constexpr Line l = kLineSet.line[i];
    uint64_t cells = (mask7 >> l.first) & l.cells;
    if constexpr (l.step == 1)
        return int(cells);
    else if constexpr (l.step == 7) // multiplier sum 2^(57 - 6k)
        return int((cells * 0x0208208208200000ull) >> 57);
    else if constexpr (l.step == 8) // multiplier sum 2^(57 - 7k)
        return int((cells * 0x0204081020408000ull) >> 57);
    else
        return int((cells * 0x8102040810200000ull) >> (64 - l.length)); // sum 2^(63 - 7k)
}

// The value table's entry for line i.
template <int i> inline int LineEntry(const int16_t* value, uint64_t red7, uint64_t blue7) {
    constexpr Line l = kLineSet.line[i];
    return value[l.table + (LineBits<i>(red7) << l.length) + LineBits<i>(blue7)];
}

template <size_t... i>
inline int SumLines(const int16_t* value, uint64_t red7, uint64_t blue7,
                    std::index_sequence<i...>) {
    return (LineEntry<int(i)>(value, red7, blue7) + ...);
}

// The score of cells without a line of four: the sum of the 25 line entries.
inline int Heuristic(uint64_t red7, uint64_t blue7) {
    return SumLines(GetTables().value, red7, blue7, std::make_index_sequence<kLines>());
}

} // namespace lines
