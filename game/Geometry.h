// The game's picture: a board of 7 x 6 cells of 80 x 80 pixels, 560 x 480 in
// all, and the scale at which the window shows it. Everything that places a
// thing on the board (the drawing, the controls, the turn flow's bursts) works
// in the picture's own pixels and asks here where a cell is; the window's
// start-up sets the scale, and the controls turn the library's screen pixels
// into the picture's with InPicture.
#pragma once

const int cell = 80;   // a cell is 80 x 80 pixels
const int columns = 7; // board width in cells
const int rows = 6;    // board height in cells

// The game's own picture, whatever the size it is shown at.
const int pictureWidth = cell * columns;
const int pictureHeight = cell * rows;

// How many screen pixels wide each of the game's own pixels is shown: 1, or
// more where the desktop shows its programs enlarged. The game's picture is
// always 560 x 480; the window is that many times larger.
extern int scale;

// A place in the game's 560 x 480 picture, in its own pixels.
struct Point {
    int x, y;
};

// A place in the window's screen pixels, in the game's own.
Point InPicture(int x, int y);
// The column under the pointer's x, always 0..6.
int ColumnAt(int x);
// The centre of the cell in column 0..6 and row 0..5 (row 0 at the bottom).
Point CellCentre(int column, int row);
