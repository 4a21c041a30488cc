// One frame of the game, drawn from the board as it stands.
#include "Draw.h"

#include <algorithm>
#include <mutex>

#include "Controls.h"
#include "Effects.h"
#include "Geometry.h"
#include "Pace.h"
#include "TurnFlow.h"

int White() {
    return makecol(255, 255, 255);
}

namespace {

const int discRadius = 32; // a disc leaves 8 pixels of its cell free all round
const int cursorRadius = 16;

int Red() {
    return makecol(255, 0, 0);
}
int Blue() {
    return makecol(0, 0, 255);
}
// Red for red's discs and red to move; blue for everything else that is not empty.
int SideColour(int side) {
    return side == 1 ? Red() : Blue();
}

// What a frame needs of the board, taken in one go under the lock, so that a
// frame shows the board wholly before or wholly after the computer's move.
struct BoardView {
    int field[columns][rows];
    int player;
};

BoardView ReadBoard(Kandrel* game) {
    BoardView view;
    std::lock_guard<std::mutex> hold(boardLock);
    std::copy(&game->field[0][0], &game->field[0][0] + columns * rows, &view.field[0][0]);
    view.player = game->player;
    return view;
}

// Columns first, then rows; neighbouring rectangles share no pixel, so inner
// lines come out two pixels wide and the border one.
void DrawGrid(BITMAP* dest) {
    for (int x = 0; x < columns; x++)
        rect(dest, cell * x, 0, cell * x + cell - 1, dest->h - 1, White());
    for (int y = 0; y < rows; y++)
        rect(dest, 0, cell * y, dest->w - 1, cell * y + cell - 1, White());
}

// Row 0 is the bottom row, so rows count up from the page's lower edge.
void DrawDiscs(BITMAP* dest, const BoardView& view) {
    for (int x = 0; x < columns; x++)
        for (int y = 0; y < rows; y++)
            if (view.field[x][y] != 0)
                circlefill(dest, cell * x + cell / 2, dest->h - cell * y - cell / 2, discRadius,
                           SideColour(view.field[x][y]));
}

// Washes the board out under the white overlay and puts the message's
// top-left corner at the centre of the page (left aligned, not centred).
void DrawResult(BITMAP* dest, BITMAP* temp) {
    set_trans_blender(0, 0, 0, 200);
    draw_trans_sprite(dest, temp, 0, 0);
    int colour = gameover == 1 ? Red() : Blue();
    textout_ex(dest, font, text[(gameover + 1) / 2], dest->w / 2, dest->h / 2, colour, -1);
}

} // namespace

void DrawFrame(BITMAP* dest, Kandrel* game, BITMAP* temp, double dt) {
    BoardView view = ReadBoard(game);
    clear_bitmap(dest);
    DrawGrid(dest);
    DrawDiscs(dest, view);
    if (gameover != 0)
        DrawResult(dest, temp);
    Particle::DrawAll(dest, dt);
    textprintf_ex(dest, font, 0, 0, White(), -1, "Fps: %d", FramesPerSecond(dt));
    Point cursor = CursorAt();
    circlefill(dest, cursor.x, cursor.y, cursorRadius, SideColour(view.player));
}
