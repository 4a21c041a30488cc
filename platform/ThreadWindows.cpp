// Threads on Windows, with the system's own calls: a handle is the thread's
// handle. Waiting for a thread that has ended returns at once, so waiting twice
// is harmless; closing the handle of a running thread lets it run on to its end.
#include "Thread.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <process.h>
#include <windows.h>

struct ThreadRecord {
    HANDLE handle;
};

bool threadStartFails = false;
unsigned long threadStartSystemError = 0;

namespace {

// errno after the latest start that failed: _beginthreadex sets it, from
// CreateThread's GetLastError when the system refused the thread. Where it
// set none, the system's own code of that failure.
int lastStartError = 0;
DWORD lastSystemError = 0;

// What the new thread needs to begin. The thread owns and frees it, so that a
// handle released at once never leaves the thread reading freed memory.
struct StartBlock {
    ThreadProc proc;
    void* arg;
};

// _beginthreadex wants its own calling convention; this runs the game's procedure.
unsigned __stdcall RunThread(void* block) {
    StartBlock start = *static_cast<StartBlock*>(block);
    delete static_cast<StartBlock*>(block);
    return start.proc(start.arg);
}

} // namespace

// _beginthreadex rather than CreateThread: the C runtime sets itself up for the
// new thread.
ThreadHandle StartThread(ThreadProc proc, void* arg) {
    assert(proc != nullptr);
    if (threadStartFails) {
        lastStartError = EAGAIN;
        lastSystemError = 0;
        return nullptr;
    }
    if (threadStartSystemError != 0) {
        lastStartError = 0;
        lastSystemError = threadStartSystemError;
        return nullptr;
    }
    StartBlock* start = new StartBlock{proc, arg};
    errno = 0;
    uintptr_t handle = _beginthreadex(nullptr, 0, RunThread, start, 0, nullptr);
    if (handle == 0) {
        lastStartError = errno;
        lastSystemError = GetLastError();
        delete start; // the thread never came to life, so it cannot free its block
        return nullptr;
    }
    return new ThreadRecord{reinterpret_cast<HANDLE>(handle)};
}

const char* ThreadStartFailure() {
    if (lastStartError != 0 || lastSystemError == 0) {
        return std::strerror(lastStartError);
    }
    static char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             lastSystemError, 0, text, sizeof text, nullptr);
    // The system's text ends in a line break, which a one-line message cannot have.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) {
        text[--n] = '\0';
    }
    return n > 0 ? text : "the system gave no reason";
}

bool ThreadsBuiltIn() {
    return true;
}

void WaitThread(ThreadHandle handle) {
    if (handle == nullptr) {
        return;
    }
    DWORD result = WaitForSingleObject(handle->handle, INFINITE);
    assert(result == WAIT_OBJECT_0);
    (void)result;
}

void ReleaseThread(ThreadHandle handle) {
    if (handle == nullptr) {
        return;
    }
    CloseHandle(handle->handle);
    delete handle;
}
