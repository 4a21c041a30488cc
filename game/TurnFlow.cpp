// The turn flow: it changes the game; the drawing only reads it.
#include "TurnFlow.h"

#include <allegro.h>

#include <algorithm>
#include <cassert>

#include "Clock.h"
#include "Desktop.h"
#include "Effects.h"
#include "Geometry.h"
#include "InputLatch.h"
#include "Words.h"

int gameover = 0;
const char* text[3] = {"Blau gewinnt!", "Rot gewinnt!", "Unentschieden!"};
bool doneProof = true;

namespace {

void SleepOneMillisecond() {
    SleepMilliseconds(1);
}

bool BoardIsFull(Kandrel* game) {
    for (int column = 0; column < columns; column++)
        if (game->NextHole(column) != -1)
            return false;
    return true;
}

// Tells the game's words what the game looks like now. It is called before
// every change the turn flow makes and at the end of the flow, so two scenes
// told one after the other differ by one step: a disc, the computer's reply, a
// take-back or a new game. Only while the board is the shell's: while the
// computer thinks, its worker may be writing into it, and its reply is told
// once in. No lock then: the worker has let go of the board, and the acquire
// load of MoveDone shows what it wrote (the tests hold the lock during a turn
// flow).
void TellGame(Kandrel* game) {
    if (MoveDone.load(std::memory_order_acquire) != 0)
        return;
    Scene now;
    std::copy(&game->field[0][0], &game->field[0][0] + columns * rows, &now.field[0][0]);
    now.player = game->player;
    now.thinking = !doneProof;
    now.result = gameover;
    HearGame(now);
}

// The computer takes the board: both flags are set before the worker starts,
// so its clearing of MoveDone can never be followed by a late setting here.
void HandOver(Kandrel* game) {
    doneProof = false;
    TellGame(game); // the player's disc, before the board is the computer's
    MoveDone.store(1, std::memory_order_relaxed);
    Kandrel::DoAsync(game);
}

// A stop asked for by the system must not wait for a key that may never come up.
void WaitForSpaceRelease() {
    while (key[KEY_SPACE] && !DesktopStopRequested())
        SpaceWaitStep();
}

// The turn flow's rules for a disc into `column`, whichever input asked for
// it: a new game, a disc or nothing. *row is where the disc landed, or -1.
// False when the computer was thinking.
bool PlayDrop(Kandrel* game, int& last, int column, int* row) {
    if (MoveDone.load(std::memory_order_acquire) != 0) {
        SayWhyNot(WhyNot::Thinking); // the board is the computer's; the drop is forgotten
        return false;
    }
    if (!doneProof) {
        // The computer's reply is in but not yet checked: it may have ended the
        // game, and then this drop must not put a disc on the finished board.
        CheckResult(game);
        if (gameover != 0)
            return true;
    }
    TellGame(game); // the computer's reply, when it came since, is told first
    if (gameover != 0) {
        gameover = 0;
        game->Clear();
        return true;
    }
    last = column;
    *row = game->Move(last);
    if (*row == -1) {
        SayWhyNot(WhyNot::Full, column);
        return true;
    }
    Proof(game);
    if (gameover == 0)
        HandOver(game);
    return true;
}

} // namespace

void (*SpaceWaitStep)() = SleepOneMillisecond;

// A four wins even when its disc fills the board, so the score is asked first.
int Proof(Kandrel* game) {
    assert(MoveDone.load(std::memory_order_acquire) == 0); // only the shell may score its board
    int score = game->Rate();
    if (score == 1000 || score == -1000) {
        gameover = score > 0 ? 1 : -1;
        return score;
    }
    if (BoardIsFull(game)) {
        gameover = 3;
        return 3;
    }
    return score;
}

bool HandleDrop(Kandrel* game, int& last, const Drop& drop) {
    int row = -1;
    bool check = PlayDrop(game, last, drop.column, &row);
    Point at = drop.burstAtDisc ? CellCentre(drop.column, row >= 0 ? row : rows - 1) : drop.at;
    CreateParticles(100, at.x, at.y, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
    return check;
}

void CheckResult(Kandrel* game) {
    if (MoveDone.load(std::memory_order_acquire) == 0 && !doneProof) {
        doneProof = true;
        Proof(game);
    }
}

// While the computer thinks the board is not ours: Space is then ignored,
// but the wait for its release stays. A reply that came in within this frame
// is checked first, so Space cannot take back a disc that has already won.
// A tap since the last frame counts as Space seen down; its key is up
// already, so the wait ends at once. A tap that is not acted on is dropped.
// Each press that can take nothing back says why, once: a key held after a
// result would otherwise say it every frame.
void TakeBack(Kandrel* game, int last) {
    bool tapped = TakeSpacePress();
    if (tapped && gameover != 0)
        SayWhyNot(WhyNot::Over);
    if (!(key[KEY_SPACE] || tapped) || gameover != 0)
        return;
    bool thinking = MoveDone.load(std::memory_order_acquire) != 0;
    if (thinking && tapped)
        SayWhyNot(WhyNot::Thinking);
    if (!thinking) {
        CheckResult(game);
        if (gameover != 0)
            return;
    }
    WaitForSpaceRelease();
    if (!thinking) {
        TellGame(game); // a reply that came within this frame, before it goes
        if (game->Undo(last) == -1)
            SayWhyNot(WhyNot::Empty, last);
    }
}

// The arrows come first, so that Enter in the same frame drops where they point.
// B and R speak last, once the frame's changes have been told.
void TurnFlow(Kandrel* game, int& mouse, int& last) {
    if (int step = TakeCursorStep()) {
        bool moved = StepCursor(step);
        HearCursor(ColumnAt(CursorAt().x), !moved);
    }
    bool check = true;
    Drop drop;
    if (DetectDrop(mouse, drop))
        check = HandleDrop(game, last, drop);
    if (check)
        CheckResult(game);
    TakeBack(game, last);
    TellGame(game);
    if (TakeReadPress())
        SayBoard();
    if (TakeSayAgainPress())
        SayAgain();
    SayCursorWhenStill();
}
