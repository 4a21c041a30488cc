// The program clock in the browser (web/Web.cmake), in place of Clock.cpp.
// The program runs on the page's own thread there, without threads, so
// a sleep must hand that thread back to the browser: emscripten_sleep unwinds
// the program (Asyncify) and resumes it once the time has passed. Meanwhile
// the page draws, and its input reaches the game (a wait for a key's release
// ends). The clock is the page's own, which a steady clock reads there too.
#include "Clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

// Read during static initialisation, before main runs.
const double programStart = emscripten_get_now();

} // namespace

long long ElapsedMilliseconds() {
    return static_cast<long long>(emscripten_get_now() - programStart);
}

void SleepMilliseconds(double ms) {
    if (!(ms > 0) || std::isinf(ms)) {
        return; // nothing to wait for; infinity would hang
    }
    // A day at most, as on the other systems.
    ms = std::min(ms, 24.0 * 60 * 60 * 1000);
    emscripten_sleep(static_cast<unsigned>(std::ceil(ms)));
}
