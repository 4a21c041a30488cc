// The desktop's Xft.dpi read as a whole scale: the rounding, the values that
// mean nothing, and the fitting of the enlarged window to the screen.
#include <gtest/gtest.h>

#include "Scale.h"

namespace {

struct ScaleCase {
    const char* dpi; // null: the resource is not set
    int areaWidth, areaHeight;
    int scale;
};

// Room for any scale up to 6, so that only the rounding decides.
const int wide = 3840, high = 2880;

const ScaleCase scaleCases[] = {
    {"96", wide, high, 1},     {"120", wide, high, 1},  // 125 % rounds down
    {"143", wide, high, 1},                             // just under the half
    {"144", wide, high, 2},                             // 150 %: the half goes up
    {"192", wide, high, 2},    {"240", wide, high, 3},  // 250 %: the half goes up
    {"288", wide, high, 3},    {"96.0", wide, high, 1}, // written with a fraction
    {" 192 ", wide, high, 2},                           // spaces around the number
    {"47", wide, high, 1},                              // rounds to 0: never smaller than 1
    {nullptr, wide, high, 1},  {"", wide, high, 1},     {"abc", wide, high, 1},
    {"192abc", wide, high, 1}, {"0", wide, high, 1},    {"-96", wide, high, 1},
    {"-192", wide, high, 1},   {"1e9", wide, high, 1},  {"inf", wide, high, 1},
    {"nan", wide, high, 1},    {"288", 1280, 1024, 2}, // 1680 x 1440 does not fit, 1120 x 960 does
    {"192", 1024, 768, 1},                             // 1120 x 960 does not fit
    {"192", 1120, 960, 2},                             // exactly the size of the window
    {"192", 1119, 960, 1},                             // one pixel too narrow
    {"192", 1120, 959, 1},                             // one pixel too low
    {"384", 1920, 1080, 2}, // 400 % on a full-HD screen: 2 is the most that fits
    {"192", 0, 0, 1},       // no area known
};

TEST(Scale, DpiIsReadAsTheNearestWholeScaleThatFits) {
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(std::string("dpi ") + (c.dpi ? "\"" + std::string(c.dpi) + "\"" : "unset") +
                     " on " + std::to_string(c.areaWidth) + " x " + std::to_string(c.areaHeight));
        EXPECT_EQ(ScaleForDpi(c.dpi, 560, 480, c.areaWidth, c.areaHeight), c.scale);
    }
}

} // namespace
