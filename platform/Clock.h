// The program's wall clock: whole milliseconds since the program started,
// from a steady clock (never CPU time, never jumps with the date).
#pragma once

long long ElapsedMilliseconds();
// Sleeps the calling thread for about ms milliseconds (fractions allowed).
// Zero, negative or NaN return at once; an infinite time does not hang.
void SleepMilliseconds(double ms);
