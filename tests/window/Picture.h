// Reads the game's state back from a picture of its window: the discs in the
// cells, the washed-out game-over board, the side to move from the cursor disc,
// and the texts drawn with the library's font.
#pragma once

#include <string>

#include "GameWindow.h"

enum class Cell { Empty, Red, Blue, Unknown };

// The board as the window shows it; [column 0..6][row 0..5, bottom up].
struct BoardPicture {
    Cell cell[7][6] = {};

    bool operator==(const BoardPicture& o) const;
    bool operator!=(const BoardPicture& o) const { return !(*this == o); }
    int Count(Cell c) const;
    // The lowest empty row of a column, or -1 when the column is full.
    int NextHole(int column) const;
    std::string Describe() const;
};

const Rgb white = {255, 255, 255};
const Rgb red = {255, 0, 0};
const Rgb blue = {0, 0, 255};

// Centre of the cell (column, row), row 0 at the bottom of the 480-pixel window.
int CellX(int column);
int CellY(int row);

// A cell's disc, judged by a majority of points on it: the particles are added
// onto the picture and may change a few of them. washed: under the white layer.
Cell ReadCell(const Shot& s, int column, int row, bool washed);
// A cell with the cursor disc over its centre, read from the four points of
// its disc that the cursor disc leaves free, which must all agree.
Cell ReadCellUnderCursor(const Shot& s, int column, int row, bool washed);
// False when some cell cannot be told.
bool ReadBoard(const Shot& s, bool washed, BoardPicture* board);
// True when four discs of colour c stand in a line on the board.
bool HasFour(const BoardPicture& b, Cell c);
// The white layer of a finished game lies over the whole board: the black
// corners of the cells, which no disc covers, are light grey.
bool IsWashedOut(const Shot& s);
bool IsClearBlack(const Shot& s);

// The game's own 560 x 480 picture from a window k times its size: true when
// every k x k square of the window is one colour (whole-pixel enlargement),
// with one pixel of each square in *small.
bool Reduce(const Shot& s, int k, Shot* small);

// The cursor disc's colour at (x, y): Cell::Red or Cell::Blue for the side to move.
Cell CursorSide(const Shot& s, int x, int y);

// Pixels within the ring rmin..rmax around (x, y) that the particles have
// coloured: none of the plain colours of the board (black, white, red, blue).
int ParticlePixels(const Shot& s, int x, int y, int rmin, int rmax);

// True when the text stands at (x, y) in exactly the colour c, the game's
// library font, and no other pixel of its box has that colour.
bool ShowsText(const Shot& s, int x, int y, const std::string& text, Rgb c);
// The number of the "Fps: N" text at the top left, or -1 when none can be read.
int ReadFps(const Shot& s);
