// A frame's pixels, drawn into a memory page headless, and the frame's
// timing rules: the frame time, the "Fps" number and the 60 Hz pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "Draw.h"
#include "Effects.h"
#include "GameTest.h"
#include "HighMemory.h"
#include "Icon.h"
#include "Pace.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb black{0, 0, 0};
const Rgb white{255, 255, 255};
const Rgb red{255, 0, 0};
const Rgb blue{0, 0, 255};

Rgb At(BITMAP* bmp, int x, int y) {
    int c = getpixel(bmp, x, y);
    return {getr32(c), getg32(c), getb32(c)};
}

bool OnGrid(int x, int y) {
    return x % 80 == 0 || x % 80 == 79 || y % 80 == 0 || y % 80 == 79;
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShell();
        dest = create_bitmap(560, 480);
        temp = create_bitmap(560, 480);
        clear_to_color(temp, makecol(255, 255, 255));
        // The cursor stands in the middle of cell (5, 3), away from the message.
        mouse_x = 440;
        mouse_y = 120;
    }
    void TearDown() override {
        destroy_bitmap(dest);
        destroy_bitmap(temp);
        delete game;
    }
    // The pixels of `message` as the built-in font draws them at (x, y) must be
    // exactly those of `colour` in that box, the grid lines aside.
    void ExpectText(const std::string& message, int x, int y, Rgb colour) {
        BITMAP* ref = create_bitmap(text_length(font, message.c_str()), text_height(font));
        clear_bitmap(ref);
        textout_ex(ref, font, message.c_str(), 0, 0, makecol(255, 255, 255), -1);
        int wrong = 0;
        for (int j = 0; j < ref->h; j++)
            for (int i = 0; i < ref->w; i++) {
                bool inked = At(ref, i, j) == white;
                bool coloured = At(dest, x + i, y + j) == colour;
                // The white grid runs under the top left corner's text.
                wrong += inked ? !coloured : coloured && !OnGrid(x + i, y + j);
            }
        EXPECT_EQ(wrong, 0) << "\"" << message << "\" in " << colour << " at " << x << ", " << y;
        destroy_bitmap(ref);
    }

    Kandrel* game = new Kandrel;
    BITMAP* dest = nullptr;
    BITMAP* temp = nullptr;
};

// Every pixel: the grid in white, the "Fps" text in white on black, the red
// cursor disc, and black everywhere else.
TEST_F(FrameTest, EmptyBoardShowsGridFpsAndRedCursorOnly) {
    DrawFrame(dest, game, temp, 0.016);
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 560; x++) {
            int dx = x - mouse_x, dy = y - mouse_y;
            Rgb c = At(dest, x, y);
            if (dx * dx + dy * dy <= 15 * 15)
                wrong += c != red;
            else if (dx * dx + dy * dy <= 17 * 17)
                continue; // the rim of the disc
            else if (OnGrid(x, y))
                wrong += c != white;
            else if (x < 8 * 7 && y < 8)
                wrong += c != white && c != black;
            else
                wrong += c != black;
        }
    EXPECT_EQ(wrong, 0);
    ExpectText("Fps: 62", 0, 0, white);
}

TEST_F(FrameTest, DiscsOfBothColoursAtTheirCellCentres) {
    struct Disc {
        int x, y, value, cx, cy;
        Rgb colour;
    };
    const Disc discs[] = {
        {0, 0, 1, 40, 440, red}, {6, 0, -1, 520, 440, blue}, {0, 5, -1, 40, 40, blue},
        {6, 5, 1, 520, 40, red}, {3, 2, 1, 280, 280, red},   {2, 4, -1, 200, 120, blue},
    };
    for (const Disc& d : discs)
        game->field[d.x][d.y] = d.value;
    DrawFrame(dest, game, temp, 0.016);
    for (const Disc& d : discs) {
        SCOPED_TRACE(::testing::Message() << "disc at " << d.x << ", " << d.y);
        EXPECT_EQ(At(dest, d.cx, d.cy), d.colour);
        EXPECT_EQ(At(dest, d.cx + 31, d.cy), d.colour); // radius 32
        EXPECT_EQ(At(dest, d.cx, d.cy - 31), d.colour);
        EXPECT_EQ(At(dest, d.cx + 34, d.cy), black);
        EXPECT_EQ(At(dest, d.cx, d.cy + 34), black);
    }
    EXPECT_EQ(At(dest, 120, 440), black); // an empty cell
}

TEST_F(FrameTest, GameOverWashesTheBoardOutUnderItsMessage) {
    struct Result {
        int code;
        const char* message;
        Rgb colour;
    };
    const Result results[] = {
        {1, "Rot gewinnt!", red}, {-1, "Blau gewinnt!", blue}, {3, "Unentschieden!", blue}};
    game->field[0][0] = 1;
    for (const Result& r : results) {
        SCOPED_TRACE(r.message);
        gameover = r.code;
        DrawFrame(dest, game, temp, 0.016);
        ExpectText(r.message, 280, 240, r.colour);
        // Alpha 200 of 255 takes black most of the way to white, and the disc with it.
        Rgb cell = At(dest, 120, 360);
        EXPECT_TRUE(cell.r == cell.g && cell.g == cell.b && cell.r > 180 && cell.r < 220) << cell;
        Rgb disc = At(dest, 40, 440);
        EXPECT_TRUE(disc.r == 255 && disc.g > 180 && disc.g < 220) << disc;
        EXPECT_EQ(At(dest, 0, 300), white); // the grid stays white
        // The cursor and the frame rate are drawn over the overlay, unwashed.
        EXPECT_EQ(At(dest, mouse_x, mouse_y), red);
        ExpectText("Fps: 62", 0, 0, white);
    }
}

// A 64-bit program's memory may lie above 4 GB, where an address kept in a
// 32-bit long (as on 64-bit Windows) loses its top: a frame drawn into a page
// there, its texts too, is the same as one drawn into any other page.
TEST_F(FrameTest, APageAboveFourGigabytesGetsTheSameFrame) {
    const int w = 560, h = 480;
    HighMemory high(size_t(w) * h * sizeof(uint32_t));
    ASSERT_NE(high.Bytes(), nullptr);
    ASSERT_GT(uintptr_t(high.Bytes()), uintptr_t(0xFFFFFFFFu));
    BITMAP* page = create_bitmap(w, h);
    for (int y = 0; y < h; y++)
        page->line[y] = high.Bytes() + size_t(y) * w * sizeof(uint32_t);

    game->field[2][0] = 1;
    gameover = 1; // the result message as well as the frame rate
    DrawFrame(dest, game, temp, 0.016);
    DrawFrame(page, game, temp, 0.016);
    int differ = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            differ += getpixel(page, x, y) != getpixel(dest, x, y);
    EXPECT_EQ(differ, 0);
    destroy_bitmap(page); // frees the bitmap's own pixels, which it no longer uses
}

TEST_F(FrameTest, CursorDiscShowsTheSideToMove) {
    for (int player : {1, -1}) {
        game->player = player;
        DrawFrame(dest, game, temp, 0.016);
        Rgb side = player == 1 ? red : blue;
        EXPECT_EQ(At(dest, mouse_x, mouse_y), side);
        EXPECT_EQ(At(dest, mouse_x + 15, mouse_y), side);
        EXPECT_EQ(At(dest, mouse_x, mouse_y - 15), side);
        EXPECT_EQ(At(dest, mouse_x + 18, mouse_y), black);
    }
}

// Every live particle, for the message of a check that fails.
std::string ParticlesNow() {
    std::ostringstream out;
    out << PList.size() << " particles:";
    for (const Particle* p : PList)
        out << " at (" << p->x << ", " << p->y << ") moving (" << p->dx << ", " << p->dy
            << ") colour " << Rgb{getr32(p->c), getg32(p->c), getb32(p->c)} << " for " << p->lf
            << " s;";
    return out.str();
}

TEST_F(FrameTest, ParticlesLieOverTheOverlayAndUnderTheCursor) {
    gameover = 3;
    new Particle(200, 200, 0.0f, 0.0, 1.0, makecol(0, 255, 0));
    new Particle(mouse_x, mouse_y, 0.0f, 0.0, 1.0, makecol(0, 255, 0));
    DrawFrame(dest, game, temp, 0.016);
    SCOPED_TRACE(ParticlesNow());
    Rgb lit = At(dest, 200, 200);
    Rgb washed = At(dest, 210, 200);
    // Added at alpha 100 onto the washed-out cell: green gains 255 * 100 / 256, the rest nothing.
    // Drawn under the overlay instead, the dot would be washed out with the cell.
    EXPECT_EQ(lit, (Rgb{washed.r, std::min(255, washed.g + 99), washed.b}))
        << "the dot at (200, 200) beside the cell at (210, 200), " << washed;
    EXPECT_EQ(At(dest, mouse_x, mouse_y), red)
        << "the cursor at (" << mouse_x << ", " << mouse_y << ") over the second dot";
}

// The frame rate text for the frame times that matter: 16 ms, the cap, and
// two frames in the same millisecond (counted as 1 ms).
TEST_F(FrameTest, FpsTextForEveryFrameTime) {
    struct Case {
        double dt;
        int fps;
        const char* text;
    };
    const Case cases[] = {{0.016, 62, "Fps: 62"},
                          {0.017, 58, "Fps: 58"},
                          {0.25, 4, "Fps: 4"},
                          {0.001, 1000, "Fps: 1000"},
                          {0.0, 1000, "Fps: 1000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FramesPerSecond(c.dt), c.fps);
        DrawFrame(dest, game, temp, c.dt);
        ExpectText(c.text, 0, 0, white);
    }
}

TEST(FrameTime, IsSecondsSinceTheLastFrameCappedAtAQuarter) {
    struct Case {
        double now, oldtime, dt;
    };
    const Case cases[] = {
        {16, 0, 0.016},  // the first frame: time since the start
        {5000, 0, 0.25}, // a slow start
        {1016, 1000, 0.016}, {1250, 1000, 0.25},
        {1900, 1000, 0.25}, // a frame that waited for Space to be let go
        {1000, 1000, 0.0},  // two frames in one millisecond
    };
    for (const Case& c : cases) {
        double oldtime = c.oldtime;
        EXPECT_DOUBLE_EQ(FrameTime(c.now, oldtime), c.dt) << c.now << " after " << c.oldtime;
        EXPECT_EQ(oldtime, c.now);
    }
}

// Ticks every 1000 / 60 ms; an early frame waits for the next one, a late
// frame is shown at once and the pace goes on from the tick it missed.
TEST(RefreshTick, WaitsForTheNextTickUnlessLate) {
    const double tick = 1000.0 / 60;
    struct Case {
        double now, shown, at;
    };
    const Case cases[] = {
        {0, 0, tick},        // the first frame waits for the first tick
        {5, tick, 2 * tick}, // early
        {2 * tick - 0.5, tick, 2 * tick},
        {2 * tick, tick, 2 * tick}, // exactly on time
        {40, tick, 2 * tick},       // late by a few ms: at once (40 ms is past tick 2)
        {1005, tick, 60 * tick},    // very late: no catching up
    };
    for (const Case& c : cases) {
        double at = RefreshTick(c.now, c.shown);
        EXPECT_NEAR(at, c.at, 1e-9) << c.now << " after " << c.shown;
        EXPECT_LE(at, std::max(c.now, c.shown + tick) + 1e-9);
    }
}

// The time (ms) the last flips took, oldest first, and whether the flip is
// then taken to wait for the display's refresh.
TEST(FlipWaits, TellsAWaitingFlipByTheMiddleOfTheLastNine) {
    struct Case {
        const char* name;
        std::vector<long long> flips;
        bool waits;
    };
    const std::vector<long long> quick(9, 0), slow(9, 16);
    auto then = [](std::vector<long long> a, const std::vector<long long>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"nothing known", {}, false},
        {"eight slow ones are not enough", {16, 16, 16, 16, 16, 16, 16, 16}, false},
        {"at once, as on X11", {0, 0, 1, 0, 0, 0, 1, 0, 0}, false},
        {"about a millisecond", {1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"one flip held up by the system", {0, 0, 0, 0, 40, 0, 0, 0, 0}, false},
        {"waits for a 60 Hz refresh", {16, 15, 16, 16, 16, 15, 16, 16, 16}, true},
        {"the shortest wait that counts", {2, 2, 2, 2, 2, 2, 2, 2, 2}, true},
        {"waits, some frames just before the refresh", {9, 0, 1, 12, 1, 16, 0, 7, 5}, true},
        {"stopped waiting", then(slow, quick), false},
        {"began to wait", then(quick, slow), true},
    };
    for (const Case& c : cases) {
        FlipTimes flips;
        for (long long ms : c.flips)
            flips.Add(ms);
        EXPECT_EQ(FlipWaits(flips), c.waits) << c.name;
    }
}

// Fake flips of both kinds: one that returns at once, as X11's and Wine's do,
// and one that waits for the next refresh of a 75 Hz display, as DirectDraw's
// does on Windows.
int flips = 0;
long long inFlips = 0; // ms spent inside the flips

void FlipAtOnce(BITMAP*) {
    flips++;
}

void FlipAtRefresh(BITMAP*) {
    const double refresh = 1000.0 / 75;
    long long start = ElapsedMilliseconds();
    double next = (std::floor(start / refresh) + 1) * refresh;
    while (ElapsedMilliseconds() < next)
        SleepMilliseconds(next - ElapsedMilliseconds());
    flips++;
    inFlips += ElapsedMilliseconds() - start;
}

class FramePace : public ::testing::Test {
  protected:
    void SetUp() override {
        flipTimes = FlipTimes();
        flips = 0;
        inFlips = 0;
    }
    void TearDown() override {
        FlipHook = realFlip;
        flipTimes = FlipTimes();
    }

    // Shows `frames` frames; returns the ms that PaceAndFlip waited on its own,
    // outside the flips.
    long long OwnWait(int frames) {
        long long start = ElapsedMilliseconds();
        long long flipped = inFlips;
        for (int i = 0; i < frames; i++)
            PaceAndFlip();
        return ElapsedMilliseconds() - start - (inFlips - flipped);
    }

    void (*const realFlip)(BITMAP*) = FlipHook;
};

TEST_F(FramePace, AFlipThatReturnsAtOnceKeepsTheSixtyHertzTick) {
    FlipHook = FlipAtOnce;
    const int frames = 31;
    long long own = OwnWait(frames);
    EXPECT_EQ(flips, frames);
    EXPECT_FALSE(FlipWaits(flipTimes));
    // The first frame may go at once; each of the others waits for its tick.
    EXPECT_GE(own, (frames - 1) * 16);
    EXPECT_LT(own, 2 * (frames - 1) * 17) << "frames waited for more than one tick";
}

TEST_F(FramePace, AFlipThatWaitsForTheRefreshGetsNoWaitOfOurs) {
    FlipHook = FlipAtRefresh;
    OwnWait(FlipTimes::kept); // the tick is kept until the flips are known
    ASSERT_TRUE(FlipWaits(flipTimes));
    const int frames = 30;
    // A tick of ours before each flip would wait about 10 ms a frame here.
    EXPECT_LT(OwnWait(frames), 15);
    EXPECT_EQ(flips, FlipTimes::kept + frames);
    EXPECT_TRUE(FlipWaits(flipTimes));
}

TEST(ColumnAt, KeepsEveryPointerInsideTheBoard) {
    const int cases[][2] = {{-1000, 0}, {-81, 0}, {-1, 0},  {0, 0},   {79, 0},  {80, 1},
                            {279, 3},   {480, 6}, {559, 6}, {560, 6}, {5000, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ColumnAt(c[0]), c[1]) << "x " << c[0];
}

// mouse_b frame by frame, and the frames in which a click is counted.
TEST(DetectClick, CountsTheReleaseOfTheLeftButton) {
    struct Case {
        const char* name;
        std::vector<int> buttons;
        std::vector<bool> clicks;
    };
    const Case cases[] = {
        {"press and release", {1, 0}, {false, true}},
        {"held for frames", {1, 1, 1, 0, 0}, {false, false, false, true, false}},
        {"two clicks", {1, 0, 1, 0}, {false, true, false, true}},
        {"right button alone", {2, 0}, {false, false}},
        {"left released while right held", {1, 3, 2, 0}, {false, false, false, true}},
        {"middle button alone", {4, 0}, {false, false}},
        {"nothing", {0, 0}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int mouse = 1;
        Point at;
        for (size_t i = 0; i < c.buttons.size(); i++) {
            mouse_b = c.buttons[i];
            EXPECT_EQ(DetectClick(mouse, at), c.clicks[i]) << "frame " << i;
        }
        EXPECT_EQ(mouse, 1);
    }
    mouse_b = 0;
}

} // namespace

// The window's icon is the picture of kandrel.svg at every size the desktop
// asks for; points are given in the SVG's 128 units.
TEST(Icon, EverySizeShowsTheBoardCornerWithARedAndABlueDisc) {
    struct Probe {
        double x, y;
        Rgb colour;
    };
    const Rgb clear{255, 0, 255}; // see-through: outside the rounded square
    const Probe probes[] = {
        {0.5, 0.5, clear}, {127, 127, clear}, {64, 0, clear},  // corners and edge
        {4.5, 64, black},  {22, 22, black},   {78, 78, black}, // border and cells
        {64, 50, white},   {50, 92, white},   {8, 100, white}, // grid lines
        {50, 106, red},    {78, 106, blue},                    // the two discs
    };
    for (int size : {32, 48, 64, 128}) {
        BITMAP* icon = MakeIcon(size);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->w, size);
        EXPECT_EQ(icon->h, size);
        EXPECT_EQ(At(icon, 0, 0), clear) << "IconClear must be the see-through colour";
        for (const Probe& p : probes) {
            int x = int(std::lround(p.x * size / 128)), y = int(std::lround(p.y * size / 128));
            x = std::min(x, size - 1);
            y = std::min(y, size - 1);
            EXPECT_EQ(At(icon, x, y), p.colour) << size << " px at (" << p.x << ", " << p.y << ")";
        }
        destroy_bitmap(icon);
    }
}
