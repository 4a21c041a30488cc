// The computer's move on a worker thread, so that frames go on while it thinks.
// The shell sets MoveDone to 1 and calls DoAsync; the worker copies the shell's
// board into its own, searches there, copies the result back and clears MoveDone.
#include <cassert>
#include <cstdio>

#include "Kandrel.h"
#include "Language.h"

std::atomic<int> MoveDone{0};
Kandrel* tempGame = nullptr;
ThreadHandle thread = nullptr;
std::mutex boardLock;

// The worker: one computer move, from the shell's board lpParam and back into it.
static unsigned DoMoveAsync(void* lpParam) {
    Kandrel* game = static_cast<Kandrel*>(lpParam);
    // Made once by the first worker and reused: a computer move creates no board.
    // Workers run one after the other, so no two ever race for it.
    if (tempGame == nullptr) {
        tempGame = new Kandrel();
    }
    // The shell raised the flag before starting this worker; this store changes nothing then.
    MoveDone = 1;
    // While MoveDone is 1 the shell only reads its board, so reading needs no lock.
    tempGame->Copy(game);
    tempGame->DoMove();
    {
        // The frame reads field and player under the same lock, so it never draws half a move.
        std::lock_guard<std::mutex> hold(boardLock);
        game->Copy(tempGame);
    }
    // The last touch of anything shared: a reader that loads 0 with acquire sees the copy back.
    MoveDone.store(0, std::memory_order_release);
    return 0;
}

// The system has no thread to give (a limit on the user's threads, say): the
// computer thinks on this thread instead, the worker's own way, so its reply
// lands just as a worker's would. The search takes well under a millisecond,
// so the frame that waits for it hardly shows it. The player is told once;
// the next move asks for a thread again.
static void ThinkWithoutAThread(Kandrel* game) {
    static bool told = false;
    if (!told) {
        // TRANSLATORS: %s is the system's own reason, as in "Resource
        // temporarily unavailable"; frames are the pictures the game draws.
        std::string line = Format(_("kandrel: cannot start a thread for the computer (%s); it "
                                    "thinks between frames instead"),
                                  {ThreadStartFailure()});
        std::fprintf(stderr, "%s\n", line.c_str());
        told = true;
    }
    DoMoveAsync(game);
}

void Kandrel::DoAsync(Kandrel* game) {
    assert(game != nullptr);
    assert(game->player == 1 || game->player == -1);
    // The worker before this one has already cleared MoveDone, so this wait is short;
    // it lets its handle go instead of leaking one per computer move.
    if (thread != nullptr) {
        WaitThread(thread);
        ReleaseThread(thread);
        thread = nullptr;
    }
    // A build without threads thinks between frames by design: nothing to try, nothing to tell.
    if (!ThreadsBuiltIn()) {
        DoMoveAsync(game);
        return;
    }
    thread = StartThread(DoMoveAsync, game);
    if (thread == nullptr) {
        ThinkWithoutAThread(game);
    }
}

void DeleteTemp() {
    if (thread != nullptr) {
        // A worker may still be computing: its copy back must land before anything is freed.
        WaitThread(thread);
        ReleaseThread(thread);
        thread = nullptr;
    }
    delete tempGame;
    tempGame = nullptr;
}
