// The frame's pace: how long the last frame took, and when the next one is
// shown. Plain arithmetic on the program's clock, with no graphics in it, so
// that the rules can be tried on any numbers. main takes the frame's time
// (FrameTime) at the start of each frame; the drawing turns it into the "Fps"
// text; the page flip (PaceAndFlip, in Pages.h) waits for the refresh tick
// here before it shows a page and adds each flip's time.
#pragma once

// Seconds since the previous frame from two clock readings in milliseconds,
// capped at 0.25; moves `oldtime` on to `now`.
double FrameTime(double now, double& oldtime);
// The number the "Fps" text shows. Two frames within one millisecond give
// dt 0; that counts as 1 ms, so the text shows 1000.
int FramesPerSecond(double dt);
// The clock time (ms) at which a frame that is ready at `now` is shown, when
// the frame before it was shown at the refresh tick `shown`: the next 60 Hz
// tick, or the latest tick already passed when the frame is late (no wait).
double RefreshTick(double now, double shown);

// How long the latest page flips took, in whole milliseconds, newest over oldest.
struct FlipTimes {
    static constexpr int kept = 9;
    long long ms[kept] = {};
    int count = 0; // how many have been taken, up to `kept`
    int next = 0;  // where the next one goes

    void Add(long long flipMs);
};
// The flips of the running game, measured by PaceAndFlip.
extern FlipTimes flipTimes;
// True when the flip itself waits for the display's refresh (DirectDraw on
// Windows does): the middle one of the last nine flips took 2 ms or more.
// False until nine flips are known.
bool FlipWaits(const FlipTimes& flips);
// Waits for the next 60 Hz tick, unless the flip has been seen to wait for the
// display's refresh itself. Just before each flip.
void WaitForRefreshTick();
