// The frame's pace, on the program's clock.
#include "Pace.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

FlipTimes flipTimes;

namespace {

const double refreshPeriod = 1000.0 / 60; // ms; X11 cannot tell the real rate
// A flip that only shows a page takes well under a millisecond (X11; about
// 0.15 ms under Wine); one that waits for the refresh takes part of a refresh
// period, a few milliseconds even at 240 Hz.
const long long waitingFlipMs = 2;

// The refresh tick (ms) at which the last frame was shown.
double shownAt = 0;

void WaitUntil(double ms) {
    for (double left = ms - ElapsedMilliseconds(); left > 0; left = ms - ElapsedMilliseconds())
        SleepMilliseconds(left);
}

} // namespace

double FrameTime(double now, double& oldtime) {
    double dt = (now - oldtime) / 1000;
    oldtime = now;
    if (dt > 0.25)
        dt = 0.25;
    return dt;
}

int FramesPerSecond(double dt) {
    // The clock counts whole milliseconds, so anything shorter is one of them.
    if (dt < 0.001)
        dt = 0.001;
    return (int)(1.0 / dt);
}

double RefreshTick(double now, double shown) {
    double due = shown + refreshPeriod;
    if (now < due)
        return due;
    return std::floor(now / refreshPeriod) * refreshPeriod;
}

void FlipTimes::Add(long long flipMs) {
    ms[next] = flipMs;
    next = (next + 1) % kept;
    count = std::min(count + 1, kept);
}

// The middle one, not the mean: a single flip held up by the system must not
// turn the pace around, nor a few quick ones when a frame comes just before
// the refresh.
bool FlipWaits(const FlipTimes& flips) {
    if (flips.count < FlipTimes::kept)
        return false;
    long long sorted[FlipTimes::kept];
    std::copy(flips.ms, flips.ms + FlipTimes::kept, sorted);
    std::nth_element(sorted, sorted + FlipTimes::kept / 2, sorted + FlipTimes::kept);
    return sorted[FlipTimes::kept / 2] >= waitingFlipMs;
}

// The pace comes from one wait only. The X11 driver's flip (and Wine's) returns
// at once, so the wait for the next 60 Hz tick sets the pace; without it the
// game burns a core. DirectDraw's flip on Windows waits for the display's
// refresh, and a tick of ours before it would make frames wait twice and miss
// refreshes. Which kind of flip the game has is told by timing the flips, so
// that one rule serves every system; until nine are timed, the tick is kept.
void WaitForRefreshTick() {
    if (!FlipWaits(flipTimes)) {
        shownAt = RefreshTick(ElapsedMilliseconds(), shownAt);
        WaitUntil(shownAt);
    }
}
