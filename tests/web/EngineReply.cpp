// Prints the computer's reply to a position, as the engine gives it, so that
// the browser tests can check each blue disc they read from the page's canvas.
//   engine_reply COLUMN...   the columns played so far, red first (0..6)
// Prints the reply's column (-1 when there is none) and how long the search
// took in milliseconds, on one line. Fails for a column that cannot be played.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Kandrel.h"

int main(int argc, char** argv) {
    Kandrel game;
    for (int i = 1; i < argc; i++) {
        char* end;
        long column = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || column < 0 || column > 6 || game.Move(int(column)) == -1) {
            std::fprintf(stderr, "engine_reply: cannot play column %s\n", argv[i]);
            return 2;
        }
    }
    auto start = std::chrono::steady_clock::now();
    int reply = game.DoMove();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%d %.1f\n", reply, took.count());
    return 0;
}
