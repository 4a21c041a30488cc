// Helpers for the engine's tests: boards set up from discs or from columns
// played in turn, random positions, and comparisons with the plain engine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <utility>

#include "Kandrel.h"
#include "Reference.h"

struct Disc {
    int x, y, v;
};

// Sets exactly the given discs, every other cell empty; `player` is left as it is.
inline void SetDiscs(Kandrel* board, std::initializer_list<Disc> discs) {
    board->Clear();
    for (const Disc& d : discs)
        board->field[d.x][d.y] = d.v;
}

// Plays the columns in turn from an empty board, red first.
inline void Play(Kandrel* board, std::initializer_list<int> columns) {
    board->Clear();
    for (int c : columns)
        board->Move(c);
}

inline void CopyCells(const int from[7][6], int to[7][6]) {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            to[x][y] = from[x][y];
}

inline bool SameCells(const int a[7][6], const int b[7][6]) {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            if (a[x][y] != b[x][y])
                return false;
    return true;
}

// Any content of the 42 cells, gravity or not; `density` is the chance of a disc.
inline void RandomCells(std::mt19937& rng, int field[7][6], double density) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            field[x][y] = chance(rng) < density ? (chance(rng) < 0.5 ? 1 : -1) : 0;
}

// A position reached by random play from the empty board: up to `discs` discs,
// stopping early before a move that would leave a line of four when `noFour`.
inline void RandomGame(std::mt19937& rng, Kandrel* board, int discs, bool noFour) {
    board->Clear();
    for (int n = 0; n < discs; n++) {
        int free[7], count = 0;
        for (int c = 0; c < 7; c++)
            if (board->NextHole(c) != -1)
                free[count++] = c;
        if (count == 0)
            return;
        int c = free[std::uniform_int_distribution<int>(0, count - 1)(rng)];
        board->Move(c);
        if (noFour && std::abs(reference::RateCells(board->field)) == 1000) {
            board->Undo(c);
            return;
        }
    }
}
