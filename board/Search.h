// The two move searches and the small state they play on. The plain search
// (Search.cpp) is what Max and Min are; the pruning search (Pruning.cpp) is
// what DoMove runs, and it chooses the same column. Both are here as free
// functions too, so that the benchmark can put them side by side.
#pragma once

#include <cstdint>

#include "Kandrel.h"
#include "Lines.h"

// The position as a search plays on it. Colour c is 0 for red, 1 for blue.
struct SearchState {
    uint64_t spread[2]; // red, blue with 7 bits per column (see Spread)
    int height[7];
    int index[lines::kLines]; // each line's entry in the value table
    int score; // the sum of the line entries: the position's score while it has no four

    // Drops the board's discs column by column; the board must obey gravity.
    void Load(const lines::Tables& t, const Kandrel& board);

    // The score after a disc of colour c in the column, without dropping it.
    int ScoreWith(const lines::Tables& t, int column, int c) const {
        const lines::CellLines& cl = t.cell[column][height[column]];
        int after = score;
        for (int j = 0; j < cl.count; j++) {
            int i = index[cl.line[j]];
            after += t.value[i + cl.bit[c][j]] - t.value[i];
        }
        return after;
    }
    void Drop(const lines::Tables& t, int column, int c) {
        score = ScoreWith(t, column, c);
        int row = height[column]++;
        spread[c] |= uint64_t(1) << (column * 7 + row);
        const lines::CellLines& cl = t.cell[column][row];
        for (int j = 0; j < cl.count; j++)
            index[cl.line[j]] += cl.bit[c][j];
    }
    // Takes the top disc of the column back; the caller restores the score it kept.
    void Lift(const lines::Tables& t, int column, int c) {
        int row = --height[column];
        spread[c] &= ~(uint64_t(1) << (column * 7 + row));
        const lines::CellLines& cl = t.cell[column][row];
        for (int j = 0; j < cl.count; j++)
            index[cl.line[j]] -= cl.bit[c][j];
    }
};

// What a search did: the nodes it searched (the root included) and the trial
// moves whose outcome it looked at (a leaf scored, a win found, a node searched
// or taken from its table of nodes).
struct SearchCounts {
    long positions = 0;
    long trialMoves = 0;
};

// When the root itself holds a line of four, every trial move keeps it, so the
// first free column ends the node with its win score: that column at the root
// (-1 when none is free), the score or the full board's value below. Returns
// false, touching nothing, when the root has no four.
bool RootWithFour(Kandrel* board, bool isMax, int depth, int maxdepth, int* result);

// Max or Min by the plain search. With fillCache false the scored positions
// are not added to the board's cache (what DoMove did before it pruned).
int PlainSearch(Kandrel* board, bool isMax, int depth, int maxdepth, bool fillCache,
                SearchCounts* counts);

// Min(6, 6)'s column by the pruning search; the board's cache is not touched.
int PruningMin(Kandrel* board, SearchCounts* counts);
