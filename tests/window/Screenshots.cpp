// Makes the README's two pictures from the real game on a private Xvfb: a game
// in progress, with a click's burst still flying, and a finished game.
// Usage: window_shots DIR  (writes DIR/screenshot-playing.png and DIR/screenshot-result.png)
#include <cstdio>
#include <string>

#include "GameWindow.h"
#include "Picture.h"
#include "Play.h"
#include "Png.h"

namespace {

bool Fail(const std::string& why) {
    fprintf(stderr, "window_shots: %s\n", why.c_str());
    return false;
}

// Rests the pointer over the board for a moment, so that its trail shows.
Shot ShotWithPointerAt(GameWindow& w, int x, int y) {
    w.MoveTo(x, y);
    PauseMs(150);
    return w.Grab();
}

bool MakeShots(const std::string& dir) {
    GameWindow w;
    std::string why;
    if (!w.StartServer(&why) || !w.StartGame(KANDREL_PATH, &why) || !w.WaitForWindow(20, &why))
        return Fail(why);
    if (!AlignPointer(w))
        return Fail("the cursor disc does not follow the pointer");
    Park(w);

    // A few moves; the picture is taken while the last click's burst still flies.
    Seen now;
    for (int column : {3, 3, 2, 4})
        if (!PlayColumn(w, column, 20, &now, &why))
            return Fail(why);
    if (now.over)
        return Fail("the game ended too soon for a picture of one in progress");
    if (!SavePng(ShotWithPointerAt(w, 330, 150), dir + "/screenshot-playing.png"))
        return Fail("cannot write " + dir + "/screenshot-playing.png");

    if (!PlayToTheEnd(w, 60, &now, &why))
        return Fail(why);
    // A calm picture: the last click's burst has run out (a burst lives at most
    // 2.05 s), and no trail particle lies over the two texts.
    w.MoveTo(470, 100);
    PauseMs(2200);
    bool message = w.WaitFor(
        [](const Shot& s) {
            return ReadFps(s) > 0 && (ShowsText(s, 280, 240, "Blau gewinnt!", blue) ||
                                      ShowsText(s, 280, 240, "Rot gewinnt!", red) ||
                                      ShowsText(s, 280, 240, "Unentschieden!", blue));
        },
        5);
    if (!message)
        return Fail("the finished game shows no result message");
    if (!SavePng(ShotWithPointerAt(w, 470, 100), dir + "/screenshot-result.png"))
        return Fail("cannot write " + dir + "/screenshot-result.png");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: window_shots DIR\n");
        return 2;
    }
    return MakeShots(argv[1]) ? 0 : 1;
}
