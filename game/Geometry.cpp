// Where things are in the game's picture, and how large it is shown.
#include "Geometry.h"

#include <algorithm>

int scale = 1;

Point InPicture(int x, int y) {
    return Point{x / scale, y / scale};
}

// The pointer can stand outside the window while a button is held.
int ColumnAt(int x) {
    return std::clamp(x / cell, 0, columns - 1);
}

// In the picture's 560 x 480, whatever the size of the page it is shown in.
Point CellCentre(int column, int row) {
    return Point{cell * column + cell / 2, cell * (rows - row) - cell / 2};
}
