// Moves in the real window and the wait for the computer's answer.
#include "Play.h"

#include <chrono>

bool ReadSeen(const Shot& s, Seen* seen) {
    if (s.w < 560 || s.h < 480)
        return false;
    seen->over = IsWashedOut(s);
    if (!seen->over && !IsClearBlack(s))
        return false; // neither a running nor a finished game: a frame in between
    seen->toMove = CursorSide(s, cursorX, cursorY);
    return seen->toMove != Cell::Unknown && ReadBoard(s, seen->over, &seen->board);
}

bool AlignPointer(GameWindow& w, int outX, int outY) {
    const int x = 300;
    const int y = 300;
    for (int attempt = 0; attempt < 5; attempt++) {
        w.MoveTo(outX, outY);
        PauseMs(30);
        w.MoveTo(x - 1, y - 1);
        PauseMs(30);
        w.MoveTo(x, y);
        // The centre and four points near the rim: the whole disc sits just here.
        bool there = w.WaitFor(
            [&](const Shot& s) {
                Cell c = CursorSide(s, x, y);
                return c != Cell::Unknown && CursorSide(s, x - 15, y) == c &&
                       CursorSide(s, x + 15, y) == c && CursorSide(s, x, y - 15) == c &&
                       CursorSide(s, x, y + 15) == c;
            },
            0.5);
        if (there)
            return true;
    }
    return false;
}

void Park(GameWindow& w) {
    w.MoveTo(parkX, parkY);
    // Let the library take the motion in before the next picture counts.
    PauseMs(30);
}

bool WaitForSeen(GameWindow& w, double seconds, Seen* seen) {
    return w.WaitFor([&](const Shot& s) { return ReadSeen(s, seen); }, seconds);
}

bool PlayColumn(GameWindow& w, int column, double seconds, Seen* after, std::string* why) {
    Seen before;
    Park(w);
    if (!WaitForSeen(w, seconds, &before)) {
        *why = "the board cannot be read before the move";
        return false;
    }
    int discs = 42 - before.board.Count(Cell::Empty);
    w.Click(CellX(column), 20);
    Park(w);
    // The human's disc and the computer's answer, with the same side to move
    // again; or a finished game, whoever made it.
    bool answered = w.WaitFor(
        [&](const Shot& s) {
            Seen now;
            if (!ReadSeen(s, &now))
                return false;
            *after = now;
            return now.over ||
                   (42 - now.board.Count(Cell::Empty) == discs + 2 && now.toMove == before.toMove);
        },
        seconds);
    if (!answered)
        *why = "no answer to the move in column " + std::to_string(column) +
               "; the board:" + after->board.Describe();
    return answered;
}

bool PlayToTheEnd(GameWindow& w, double seconds, Seen* end, std::string* why) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Seen now;
    Park(w);
    if (!WaitForSeen(w, seconds, &now)) {
        *why = "the board cannot be read";
        return false;
    }
    // 21 discs of the human's fill the board at the latest.
    for (int move = 0; move < 21 && !now.over; move++) {
        int column = 0;
        while (column < 7 && now.board.NextHole(column) < 0)
            column++;
        if (column == 7)
            break;
        double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (!PlayColumn(w, column, left, &now, why))
            return false;
    }
    *end = now;
    if (!now.over)
        *why = "the game did not end; the board:" + now.board.Describe();
    return now.over;
}

int ShownResult(const Shot& s) {
    struct Message {
        const char* text;
        Rgb colour;
    };
    const Message messages[] = {
        {"Blau gewinnt!", blue}, {"Rot gewinnt!", red}, {"Unentschieden!", blue}};
    for (int i = 0; i < 3; i++)
        if (ShowsText(s, 280, 240, messages[i].text, messages[i].colour))
            return i;
    return -1;
}

bool ResultFitsBoard(int shown, const BoardPicture& board) {
    bool blueFour = HasFour(board, Cell::Blue);
    bool redFour = HasFour(board, Cell::Red);
    bool full = board.Count(Cell::Empty) == 0;
    return (shown == 0 && blueFour) || (shown == 1 && redFour) ||
           (shown == 2 && full && !blueFour && !redFour);
}
