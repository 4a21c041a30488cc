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
            bool four = false; // LineValue is not called when red and blue overlap
            int value = (red & blue) ? 0 : LineValue(c, length, &four) + weights;
            t->value[start + (red << length) + blue] = int16_t(four ? 0 : value);
        }
    }
}

// Records, in each cell of a line, the index bits a disc there sets. Cell k of
// a falling diagonal is read back as bit length - 1 - k (see LineBits).
static void AddCells(Tables* t, int index) {
    const Line& l = t->line[index];
    for (int k = 0; k < l.length; k++) {
        int bit = l.step == 6 ? l.length - 1 - k : k;
        int cell = l.first + k * l.step; // column * 7 + row
        CellLines& cl = t->cell[cell / 7][cell % 7];
        cl.line[cl.count] = index;
        cl.bit[0][cl.count] = 1 << (l.length + bit);
        cl.bit[1][cl.count] = 1 << bit;
        cl.count++;
    }
}

static Tables Build() {
    Tables tables{};
    Tables* t = &tables;
    FillValues(t, kRowTable, 7, 0);
    for (int w = 0; w < 4; w++)
        FillValues(t, kColumnTable + w * 4096, 6, w);
    for (int length = 4; length <= 6; length++)
        FillValues(t, kDiagonalTable[length - 4], length, 0);
    for (int i = 0; i < kLines; i++) {
        t->line[i] = kLineSet.line[i];
        AddCells(t, i);
    }
    return tables;
}

const Tables& BuildTables() {
    static const Tables tables = Build(); // built once, thread-safe, by the first caller
    return tables;
}

} // namespace lines
