// The board's primitive operations: construction, Clear, Copy, and dropping and
// taking back discs. The score lives in Rate.cpp, the search in Search.cpp.
#include "Kandrel.h"

#include <cassert>

static bool IsColumn(int column) {
    return column >= 0 && column < 7;
}

Kandrel::Kandrel() {
    Clear();
}

// Carries side and cells over; both caches stay as they are.
void Kandrel::Copy(Kandrel* copy) {
    assert(copy != nullptr);
    player = copy->player;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            field[x][y] = copy->field[x][y];
}

Kandrel::~Kandrel() {}

// A new game with red to move; the score cache is deliberately left alone.
void Kandrel::Clear() {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            field[x][y] = 0;
    player = 1;
}

// Drops a disc of the side to move; -1 for a full column or one off the board.
int Kandrel::Move(int move) {
    int row = NextHole(move);
    if (row == -1)
        return -1;
    assert(player == 1 || player == -1);
    field[move][row] = player;
    player = -player;
    return row;
}

// Takes back the top disc of a column, whatever its colour; -1 for an empty
// column or one off the board. Answers the row that was emptied.
int Kandrel::Undo(int move) {
    if (!IsColumn(move))
        return -1;
    int temp = NextHole(move);
    if (temp == 0)
        return -1;
    if (temp == -1)
        temp = 6;
    field[move][temp - 1] = 0;
    player = -player;
    return temp - 1;
}

// The landing row of a column, or -1 when it is full or off the board.
int Kandrel::NextHole(int column) {
    if (!IsColumn(column))
        return -1;
    for (int y = 0; y < 6; y++)
        if (field[column][y] == 0)
            return y;
    return -1;
}
