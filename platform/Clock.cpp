// The program clock: a steady clock read against the moment the program
// started, so the frame time never goes backwards or jumps with the date.
#include "Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

typedef std::chrono::steady_clock SteadyClock;

// A function-local static, so that even a caller in another file's static
// initialisation finds the start time set rather than zero.
SteadyClock::time_point ProgramStart() {
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// Fixes the start time during static initialisation, before main runs.
[[maybe_unused]] const SteadyClock::time_point startAtInit = ProgramStart();

} // namespace

long long ElapsedMilliseconds() {
    auto elapsed = SteadyClock::now() - ProgramStart();
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void SleepMilliseconds(double ms) {
    if (!(ms > 0) || std::isinf(ms)) {
        return; // nothing to wait for; infinity would hang
    }
    // A day at most: far longer would overflow the conversion to clock ticks.
    ms = std::min(ms, 24.0 * 60 * 60 * 1000);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}
