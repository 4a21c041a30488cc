// How many times larger than its own pixels the game is shown, from the
// desktop's own setting: X11 desktops tell their programs their scale through
// the Xft.dpi resource, 96 being 100 %. Kept apart from the X11 code so that
// the reading can be tried on any value.
#pragma once

// The scale that dpi (the resource's text; null when it is not set) asks for,
// dpi / 96 rounded to the nearest whole number with halves going up, made
// smaller until a window of width x height times the scale fits an area of
// areaWidth x areaHeight. A value that is not a plain positive number of a
// plausible size gives 1, as does an area too small for even that.
int ScaleForDpi(const char* dpi, int width, int height, int areaWidth, int areaHeight);
