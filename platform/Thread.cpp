// Threads on POSIX: a handle is a small record around the pthread id that
// remembers whether the thread has been joined, so that waiting twice is
// harmless and releasing an unjoined thread detaches it instead of leaking it.
#include "Thread.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <pthread.h>

struct ThreadRecord {
    pthread_t id;
    bool joined; // a pthread may be joined or detached only once
};

bool threadStartFails = false;

namespace {

// pthread_create's result of the latest start that failed.
int lastStartError = 0;

// What the new thread needs to begin. The thread owns and frees it, so that a
// handle released at once (detached) never leaves the thread reading freed memory.
struct StartBlock {
    ThreadProc proc;
    void* arg;
};

// pthread's entry point has its own signature; this runs the game's procedure.
void* RunThread(void* block) {
    StartBlock start = *static_cast<StartBlock*>(block);
    delete static_cast<StartBlock*>(block);
    start.proc(start.arg); // the exit code is not kept: nobody reads it
    return nullptr;
}

} // namespace

ThreadHandle StartThread(ThreadProc proc, void* arg) {
    assert(proc != nullptr);
    if (threadStartFails) {
        lastStartError = EAGAIN;
        return nullptr;
    }
    StartBlock* start = new StartBlock{proc, arg};
    pthread_t id;
    int result = pthread_create(&id, nullptr, RunThread, start);
    if (result != 0) {
        delete start; // the thread never came to life, so it cannot free its block
        lastStartError = result;
        return nullptr;
    }
    return new ThreadRecord{id, false};
}

const char* ThreadStartFailure() {
    return std::strerror(lastStartError);
}

bool ThreadsBuiltIn() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false; // the page's one thread, which the game hands back at each frame
#else
    return true;
#endif
}

void WaitThread(ThreadHandle handle) {
    if (handle == nullptr || handle->joined) {
        return;
    }
    int result = pthread_join(handle->id, nullptr);
    assert(result == 0);
    (void)result;
    handle->joined = true;
}

void ReleaseThread(ThreadHandle handle) {
    if (handle == nullptr) {
        return;
    }
    if (!handle->joined) {
        // The thread runs on to its end; the system frees it then.
        pthread_detach(handle->id);
    }
    delete handle;
}
