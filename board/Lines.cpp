// Builds the line tables once: the lines of the board and, for every content of
// a line, the sum of the per-disc terms of the game's scoring rule along it.
#include "Lines.h"

#include <cassert>

namespace lines {

// The game's per-disc rule on one line: each disc counts the block of its colour
// around it (`run`) and the empty cells beyond each side of the block (`free`).
// Sets *four when a block of four or more exists (the value is then unused).
static int LineValue(const int* c, int length, bool* four) {
    int value = 0;
    *four = false;
    for (int k = 0; k < length; k++) {
        int v = c[k];
        if (v == 0)
            continue;
        int run = 0;
        int free[2] = {0, 0};
        for (int s = 0; s < 2; s++) {
            int step = s == 0 ? -1 : 1;
            for (int j = k + step; j >= 0 && j < length; j += step) {
                if (c[j] == v && free[s] == 0)
                    run++;
                else if (c[j] == 0)
                    free[s]++;
                else
                    break;
            }
        }
        if (run > 2)
            *four = true;
        else if (run > 0 && free[0] + run + free[1] > 2)
            value += (free[0] + run * run + free[1]) * v;
    }
    return *four ? 0 : value;
}

// Fills one table: every content of a line of `length` cells, plus `weight` per
// red disc and minus it per blue disc (the column weight, for column lines).
static void FillValues(Tables* t, int start, int length, int weight) {
    for (int red = 0; red < (1 << length); red++) {
        for (int blue = 0; blue < (1 << length); blue++) {
            int c[7];
            int weights = 0;
            for (int k = 0; k < length; k++) {
                c[k] = (red >> k & 1) ? 1 : (blue >> k & 1) ? -1 : 0;
                weights += c[k] * weight;
            }
            bool four;
            int value = (red & blue) ? 0 : LineValue(c, length, &four) + weights;
            t->value[start + (red << length) + blue] = int16_t(four ? 0 : value);
        }
    }
}

static const int kRowTable = 0;                            // 7 cells
static const int kColumnTable = 16384;                     // 6 cells, 4 weights
static const int kDiagonalTable[3] = {32768 + 4096 + 1024, // 4 cells
                                      32768 + 4096,        // 5 cells
                                      32768};              // 6 cells

// Records a line and, in each of its cells, the index bits a disc there sets.
// Cell k of a falling diagonal is read back as bit length - 1 - k (see LineBits).
static void AddLine(Tables* t, int index, int x, int y, int dx, int dy, int length, int table) {
    int step = dx * 7 + dy;
    uint64_t cells = 0;
    for (int k = 0; k < length; k++)
        cells |= uint64_t(1) << (k * step);
    t->line[index] = Line{x * 7 + y, step, length, table, cells};
    for (int k = 0; k < length; k++) {
        int bit = dy == -1 ? length - 1 - k : k;
        CellLines& cl = t->cell[x + k * dx][y + k * dy];
        cl.line[cl.count] = index;
        cl.bit[0][cl.count] = 1 << (length + bit);
        cl.bit[1][cl.count] = 1 << bit;
        cl.count++;
    }
}

static Tables Build() {
    Tables t{};
    FillValues(&t, kRowTable, 7, 0);
    for (int w = 0; w < 4; w++)
        FillValues(&t, kColumnTable + w * 4096, 6, w);
    for (int length = 4; length <= 6; length++)
        FillValues(&t, kDiagonalTable[length - 4], length, 0);

    for (int x = 0; x < 7; x++) {
        int weight = 3 - (x > 3 ? x - 3 : 3 - x);
        AddLine(&t, kColumns + x, x, 0, 0, 1, 6, kColumnTable + weight * 4096);
    }
    for (int y = 0; y < 6; y++)
        AddLine(&t, kRows + y, 0, y, 1, 0, 7, kRowTable);
    // Diagonals of four cells or more: rising from (0, 2), (0, 1), (0, 0), (1, 0),
    // (2, 0), (3, 0); falling from (0, 3), (0, 4), (0, 5), (1, 5), (2, 5), (3, 5).
    const int starts[6][2] = {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const int lengths[6] = {4, 5, 6, 6, 5, 4};
    for (int i = 0; i < 6; i++) {
        int table = kDiagonalTable[lengths[i] - 4];
        AddLine(&t, kRising + i, starts[i][0], starts[i][1], 1, 1, lengths[i], table);
        AddLine(&t, kFalling + i, starts[i][0], 5 - starts[i][1], 1, -1, lengths[i], table);
    }
    return t;
}

const Tables& GetTables() {
    static const Tables tables = Build(); // built once, thread-safe, by the first caller
    return tables;
}

} // namespace lines
