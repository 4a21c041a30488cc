// The pointer, the cursor disc, the click and the keys, read once a frame.
#include "Controls.h"

#include <allegro.h>

#include <algorithm>

#include "InputLatch.h"

KeyCursor keyCursor = {-1, {0, 0}};

Point PointerAt() {
    return InPicture(mouse_x, mouse_y);
}

Point CursorAt() {
    Point pointer = PointerAt();
    bool moved = pointer.x != keyCursor.pointer.x || pointer.y != keyCursor.pointer.y;
    if (keyCursor.column < 0 || moved)
        return pointer;
    return CellCentre(keyCursor.column, rows - 1);
}

bool StepCursor(int step) {
    int from = ColumnAt(CursorAt().x);
    keyCursor = KeyCursor{std::clamp(from + step, 0, columns - 1), PointerAt()};
    return keyCursor.column != from;
}

// A click is the release: the left button seen down, then no button at all.
// A press latched since the last frame counts as seen down, so a tap that fell
// wholly between two frames is a click in this one. The latch holds where the
// buttons came up; without it (the tests drive mouse_b by hand) the pointer's
// place now serves.
bool DetectClick(int& mouse, Point& at) {
    bool pressed = TakeLeftPress();
    if ((mouse_b & 1) || pressed)
        mouse = 0;
    bool released = TakeRelease(&at.x, &at.y);
    if (mouse_b == 0 && mouse == 0) {
        mouse = 1;
        // The latch keeps the library's screen pixels.
        at = released ? InPicture(at.x, at.y) : PointerAt();
        return true;
    }
    return false;
}

bool DetectDrop(int& mouse, Drop& drop) {
    Point at;
    bool clicked = DetectClick(mouse, at);
    int key = TakeDropKey();
    if (clicked)
        drop = Drop{ColumnAt(at.x), false, at};
    else if (key == dropAtCursor)
        drop = Drop{ColumnAt(CursorAt().x), true, {}};
    else if (key >= 0)
        drop = Drop{key, true, {}};
    return clicked || key >= 0;
}

bool EscPressed() {
    bool tapped = TakeEscPress();
    return key[KEY_ESC] || tapped;
}
