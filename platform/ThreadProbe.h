// Whether the system gives the process a thread now: asked when the game
// cannot start, since the library says nothing when it cannot start a thread
// of its own.
#pragma once

// The system's reason when it has no thread to give, or null when it has one.
// Starts a thread that does nothing and waits for it.
const char* NoThreadReason();
