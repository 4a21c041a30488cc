// Operating-system threads as the game needs them: start a thread with one
// pointer argument, wait for its end, release its handle.
#pragma once

struct ThreadRecord;
typedef ThreadRecord* ThreadHandle;
typedef unsigned (*ThreadProc)(void* arg);

// Starts proc(arg) on a new thread at once; null when the thread cannot be made.
ThreadHandle StartThread(ThreadProc proc, void* arg);
// Why the latest StartThread that gave null could not make its thread, in the
// system's words (e.g. "Resource temporarily unavailable"). Threads are started
// from one thread only (in the game, the main thread), which asks this too.
const char* ThreadStartFailure();
// Whether this build of the game has threads at all. The browser's has none:
// there the computer thinks between frames by design, which is no failure.
bool ThreadsBuiltIn();
// Returns when the thread has ended; no time-out. Waiting twice is harmless.
// A handle is waited for and released by one thread only (in the game, the main thread).
void WaitThread(ThreadHandle handle);
// The handle may not be used afterwards. A thread not yet waited for is detached, never killed.
void ReleaseThread(ThreadHandle handle);

// For tests only: while true, StartThread fails as if the system had no thread
// left (as a limit on the user's threads makes it fail), with that reason.
extern bool threadStartFails;
// For tests only, and on Windows only: while not 0, StartThread fails with this
// system error code and no errno, as when the system itself refuses the thread.
extern unsigned long threadStartSystemError;
