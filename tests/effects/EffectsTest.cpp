// Tests of the particles: the update rule and pass, the order and ranges of the
// emitter's random draws, and the sprite on a memory bitmap. Allegro runs with
// no display here, so SCREEN_W and SCREEN_H are 0, and so are the field's
// width and height: every edge lies at 0 unless a test sets the field.
#include "Effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

// Memory bitmaps and drawing without an X server.
void StartHeadlessAllegro() {
    // SetUpTestSuite runs once per suite and Drawing inherits it from Particles, so this is
    // reached more than once in a full run. The flag is set only at the end, so a failed install
    // is not remembered as done.
    static bool started = false;
    if (started)
        return;
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // Fixes the format that makecol and create_bitmap use from here on. The tests read channels
    // with getr32, getg32 and getb32, which assume 32-bit pixels.
    set_color_depth(32);
    started = true;
}

// The next n values of the standard generator after srand(seed); the test
// then seeds again, so the code under test sees the same sequence.
std::vector<int> DrawsFrom(unsigned seed, int n) {
    // Callers ask for one value more than the code under test should consume. When the next
    // std::rand() afterwards equals that last value, neither too many nor too few draws were made.
    std::srand(seed);
    std::vector<int> r;
    for (int i = 0; i < n; i++)
        r.push_back(std::rand());
    std::srand(seed);
    return r;
}

// A particle with a chosen state, owned by PList like every other.
Particle* Add(double x, double y, double dx, double dy, double lf) {
    // The constructor itself appends to PList, so the returned pointer is only borrowed: it ends
    // with DeleteParticles, or with an update pass in which the particle expires. Speed 0 is a
    // placeholder, since position and velocity are overwritten below.
    Particle* p = new Particle(0, 0, 0.0f, 0.0, lf, 0);
    p->x = x;
    p->y = y;
    p->dx = dx;
    p->dy = dy;
    return p;
}

// PList and the field's size are globals that outlive a single test, so the fixture checks and
// clears them on both sides of each one.
class Particles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartHeadlessAllegro(); }
    void SetUp() override {
        // The expected numbers in the tests rest on all edges lying at 0. A display or a leftover
        // field size would shift them, so the test stops here instead of failing in confusing ways
        // later.
        ASSERT_EQ(SCREEN_W, 0);
        ASSERT_EQ(SCREEN_H, 0);
        ASSERT_EQ(fieldWidth, 0);
        ASSERT_EQ(fieldHeight, 0);
        DeleteParticles();
    }
    void TearDown() override {
        DeleteParticles();
        // The next SetUp asserts zeros, so a test that sets the field relies on this reset.
        fieldWidth = 0;
        fieldHeight = 0;
    }
};

// ---------------------------------------------------------------- Update

struct UpdateCase {
    const char* what;
    // The state before the step. The values prefixed with want are the state after one Update(dt).
    double x, y, dx, dy, lf, dt;
    // First row: x = 1 - 40 * 0.25 = -9, the velocity is damped by 0.99 to -39.6, and because x is
    // now below 0 while still moving left, the sign turns to 39.6. The lifetime is 1 - 0.25 =
    // 0.75. The position is not pulled back to the edge.
    double wantX, wantY, wantDx, wantDy, wantLf;
};

// With the edges at 0 every case can still show which side a test fires on.
const UpdateCase updateCases[] = {
    {"crosses the left edge, stays outside", 1, 0, -40, 0, 1, 0.25, -9, 0, 39.6, 0, 0.75},
    {"crosses the right edge", -1, 0, 40, 0, 1, 0.25, 9, 0, -39.6, 0, 0.75},
    {"crosses the top edge", 0, 1, 0, -40, 1, 0.25, 0, -9, 0, 39.6, 0.75},
    {"crosses the bottom edge", 0, -1, 0, 40, 1, 0.25, 0, 9, 0, -39.6, 0.75},
    {"outside and still moving out is turned", -5, 0, -10, 0, 1, 0.1, -6, 0, 9.9, 0, 0.9},
    {"outside with no velocity stays there", -5, 3, 0, 0, 1, 0.1, -5, 3, 0, 0, 0.9},
    {"exactly on the edges, moving right and up", 0, 0, 40, -40, 1, 0, 0, 0, 39.6, -39.6, 1},
    {"exactly on the edges, moving left and down", 0, 0, -40, 40, 1, 0, 0, 0, -39.6, 39.6, 1},
    {"dt 0 damps only", -7, -8, 10, 20, 0.5, 0, -7, -8, 9.9, 19.8, 0.5},
    {"moves with the velocity from before the damping", 0, 0, -100, -100, 2, 0.25, -25, -25, 99, 99,
     1.75},
};

TEST_F(Particles, UpdateMovesDampsAgesAndReflects) {
    for (const UpdateCase& u : updateCases) {
        SCOPED_TRACE(u.what);
        // Update is called on the particle directly, so nothing is removed here. The particles of
        // earlier rows stay in PList until TearDown and do not affect the later ones.
        Particle* p = Add(u.x, u.y, u.dx, u.dy, u.lf);
        p->Update(u.dt);
        EXPECT_DOUBLE_EQ(p->x, u.wantX);
        EXPECT_DOUBLE_EQ(p->y, u.wantY);
        EXPECT_DOUBLE_EQ(p->dx, u.wantDx);
        EXPECT_DOUBLE_EQ(p->dy, u.wantDy);
        EXPECT_DOUBLE_EQ(p->lf, u.wantLf);
    }
}

// The shell sets the field to its 560 x 480 picture, also where the window is
// larger: the far edges then lie there, and the near ones stay at 0.
TEST_F(Particles, FarEdgesAreThePicturesSize) {
    // With dt 0 the position stays where the row puts it, so the velocity's sign alone tells on
    // which side of an edge the particle was judged to be.
    const UpdateCase cases[] = {
        {"inside, moving right", 559, 240, 40, 0, 1, 0, 559, 240, 39.6, 0, 1},
        {"beyond the right edge", 561, 240, 40, 0, 1, 0, 561, 240, -39.6, 0, 1},
        {"inside, moving down", 280, 479, 0, 40, 1, 0, 280, 479, 0, 39.6, 1},
        {"beyond the bottom edge", 280, 481, 0, 40, 1, 0, 280, 481, 0, -39.6, 1},
        {"beyond the left edge", -1, 240, -40, 0, 1, 0, -1, 240, 39.6, 0, 1},
    };
    fieldWidth = 560;
    fieldHeight = 480;
    for (const UpdateCase& u : cases) {
        SCOPED_TRACE(u.what);
        Particle* p = Add(u.x, u.y, u.dx, u.dy, u.lf);
        p->Update(u.dt);
        EXPECT_DOUBLE_EQ(p->dx, u.wantDx);
        EXPECT_DOUBLE_EQ(p->dy, u.wantDy);
    }
}

// ----------------------------------------------------------- Update pass

TEST_F(Particles, UpdatePassRemovesExactlyTheExpired) {
    // One particle per row, so the list size afterwards is 1 or 0. The first row's 0.25 - 0.25 is
    // exact in binary, which pins the limit: a lifetime of 0 is already expired.
    struct {
        double lf, dt;
        bool survives;
    } cases[] = {
        {0.25, 0.25, false},                                        // reaches exactly 0
        {0.5, 0.25, true},   {0.0, 0.1, false}, {-1.0, 0.0, false}, // created dead
        {1e-9, 0.0, true},                                          // dt 0 ages nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lf);
        Add(0, 0, 0, 0, c.lf);
        Particle::UpdateAll(c.dt);
        EXPECT_EQ(PList.size(), c.survives ? 1u : 0u);
        DeleteParticles();
    }
}

TEST_F(Particles, UpdatePassAdvancesEverySurvivorOnceAcrossRunsOfExpiries) {
    // Expired particles at the front, as neighbours in the middle and at the end.
    const std::vector<double> lifetimes = {0.1, 1, 0.1, 0.1, 1, 0.2, 1, 0.1};
    std::vector<Particle*> survivors;
    for (double lf : lifetimes) {
        Particle* p = Add(0, 0, -4, -8, lf);
        // 0.25 is the dt of the pass below, so the three particles with lifetime 1 remain. The
        // pointers of the others are not kept, as the pass ends them.
        if (lf > 0.25)
            survivors.push_back(p);
    }
    Particle::UpdateAll(0.25);

    // Compares addresses, so the survivors must be the same objects in their old order, not merely
    // equal in number.
    ASSERT_EQ(std::vector<Particle*>(PList.begin(), PList.end()), survivors);
    for (Particle* p : survivors) {
        // One step gives -4 * 0.25 = -1 and -8 * 0.25 = -2. A survivor skipped after a removal
        // would still be at 0, and one updated twice would have a lifetime of 0.5.
        EXPECT_DOUBLE_EQ(p->x, -1);
        EXPECT_DOUBLE_EQ(p->y, -2);
        EXPECT_DOUBLE_EQ(p->lf, 0.75);
    }
    EXPECT_TRUE(it == PList.end());
}

TEST_F(Particles, EmptyListPassesDoNothing) {
    BITMAP* page = create_bitmap(20, 20);
    ASSERT_NE(page, nullptr);
    // create_bitmap leaves the pixels undefined, so the page must be black before the loop below
    // can show that nothing was drawn.
    clear_to_color(page, makecol(0, 0, 0));
    Particle::UpdateAll(0.1);
    Particle::DrawAll(page, 0.1);
    EXPECT_TRUE(PList.empty());
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(getpixel(page, x, y), makecol(0, 0, 0));
    destroy_bitmap(page);
}

// ------------------------------------------------------------ The emitter

TEST_F(Particles, ConstructorSetsDirectionAndAppends) {
    Particle* first = new Particle(3, 4, 0.0f, 50.0, 0.5, 7);
    // The angle is in radians. Rounded to float it is not exactly a right angle, so dx is a tiny
    // number and not 0; the checks below therefore recompute it from the same float.
    const float down = static_cast<float>(90 * (3.141592654 / 180));
    Particle* second = new Particle(-10, 20, down, 100.0, 2.0, 9);

    ASSERT_EQ(PList.size(), 2u);
    EXPECT_EQ(PList.front(), first);
    EXPECT_EQ(PList.back(), second);
    EXPECT_DOUBLE_EQ(first->dx, 50);
    EXPECT_DOUBLE_EQ(first->dy, 0);
    // The float angle is widened, not recomputed in double.
    EXPECT_EQ(second->dx, std::cos(static_cast<double>(down)) * 100.0);
    EXPECT_EQ(second->dy, std::sin(static_cast<double>(down)) * 100.0);
    EXPECT_EQ(second->x, -10);
    EXPECT_EQ(second->y, 20);
    EXPECT_EQ(second->lf, 2.0);
    EXPECT_EQ(second->c, 9);
}

double ExpectedRatio(int r, double d, double ratio) {
    // The remainder is taken in integers before the division, so there are 1000 steps. With d = 10
    // and ratio = 20, a remainder of 0 gives 5, 250 gives 55 and 999 gives 204.8.
    return (r % 1000 / 1000.0 * ratio + 0.5) * d;
}

// Checks p against the draws r[0..] in the order angle, speed, lifetime, blue,
// green, red, skipping the ranges whose bounds are equal.
void ExpectParticleFrom(const Particle* p, const std::vector<int>& r, double speed, double lf,
                        int afrom, int ato, int rf, int rt, int gf, int gt, int bf, int bt) {
    // Index of the next unused draw. It moves on only when a value is really taken, and at()
    // throws if the caller supplied too few.
    size_t i = 0;
    auto next = [&](int from, int to) {
        // The upper bound is excluded: 10..250 with a draw of 500 gives 10 + 500 % 240 = 30. Equal
        // bounds must be caught first, as the remainder by 0 is undefined.
        return from == to ? from : from + r.at(i++) % (to - from);
    };
    const int degrees = next(afrom, ato);
    // The narrowing to float must match the emitter's, because the velocities below are compared
    // exactly and not within a tolerance.
    const float angle = static_cast<float>(degrees * (3.141592654 / 180));
    const double v = ExpectedRatio(r.at(i++), speed, 20.0);
    const double life = ExpectedRatio(r.at(i++), lf, 20.0);
    // The colours are taken in reverse of the parameter order, which is red, green, blue. Swapping
    // these three lines would assign the draws to the wrong channels.
    const int blue = next(bf, bt);
    const int green = next(gf, gt);
    const int red = next(rf, rt);
    EXPECT_EQ(p->dx, std::cos(static_cast<double>(angle)) * v);
    EXPECT_EQ(p->dy, std::sin(static_cast<double>(angle)) * v);
    EXPECT_EQ(p->lf, life);
    EXPECT_EQ(p->c, makecol(red, green, blue));
}

TEST_F(Particles, EmitterDrawsAngleSpeedLifetimeBlueGreenRedInThatOrder) {
    // Six draws for the particle and a seventh to compare with the generator's next value. The
    // three colour ranges differ, so mixed-up channels would show.
    const std::vector<int> r = DrawsFrom(1234, 7);
    CreateParticles(1, 100, 200, 10.0, 0.1, 20.0, 0, 360, 0, 200, 10, 250, 20, 100);

    ASSERT_EQ(PList.size(), 1u);
    const Particle* p = PList.front();
    EXPECT_EQ(p->x, 100);
    EXPECT_EQ(p->y, 200);
    ExpectParticleFrom(p, r, 10.0, 0.1, 0, 360, 0, 200, 10, 250, 20, 100);
    EXPECT_EQ(std::rand(), r[6]) << "exactly six draws";
}

TEST_F(Particles, TheClickBurstDrawsFiveNumbersPerParticle) {
    // Blue's range is 0..0 in the game's calls, so it draws nothing.
    const std::vector<int> r = DrawsFrom(99, 11);
    CreateParticles(2, 30, 40, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);

    ASSERT_EQ(PList.size(), 2u);
    ExpectParticleFrom(PList.front(), r, 10.0, 0.1, 0, 360, 0, 255, 0, 255, 0, 0);
    // The first particle used r[0] to r[4], so the second one's sequence starts at r[5], and r[10]
    // is left for the last check.
    ExpectParticleFrom(PList.back(), std::vector<int>(r.begin() + 5, r.end()), 10.0, 0.1, 0, 360, 0,
                       255, 0, 255, 0, 0);
    EXPECT_EQ(std::rand(), r[10]);
}

TEST_F(Particles, AFixedAngleLeavesTheFirstDrawToTheSpeed) {
    // Neither the angle 90..90 nor blue 0..0 draws, which leaves speed, lifetime, green and red:
    // r[0] to r[3], with r[4] coming next.
    const std::vector<int> r = DrawsFrom(7, 5);
    CreateParticles(1, 0, 0, 10.0, 0.02, 20.0, 90, 90, 0, 255, 0, 255, 0, 0);

    ASSERT_EQ(PList.size(), 1u);
    ExpectParticleFrom(PList.front(), r, 10.0, 0.02, 90, 90, 0, 255, 0, 255, 0, 0);
    EXPECT_GT(PList.front()->dy, 0) << "90 degrees points down";
    EXPECT_EQ(std::rand(), r[4]);
}

TEST_F(Particles, NoParticlesAndNoDrawsForACountOfZeroOrLess) {
    for (int count : {0, -1, INT_MIN}) {
        const std::vector<int> r = DrawsFrom(5, 1);
        CreateParticles(count, 10, 10, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
        EXPECT_TRUE(PList.empty());
        EXPECT_EQ(std::rand(), r[0]);
    }
}

TEST_F(Particles, TheGameEmittersStayInTheirRanges) {
    std::srand(42);
    CreateParticles(2000, 280, 240, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
    for (const Particle* p : PList) {
        const double speed = std::hypot(p->dx, p->dy);
        // The limits follow from remainders 0 and 999: speed 0.5 * 10 = 5 to 20.48 * 10 = 204.8,
        // and lifetime 0.05 to 2.048. The small slack on speed covers the rounding in cos, sin and
        // hypot.
        EXPECT_GE(speed, 5 - 1e-9);
        EXPECT_LE(speed, 204.8 + 1e-9);
        EXPECT_GE(p->lf, 0.05 - 1e-12);
        EXPECT_LE(p->lf, 2.048 + 1e-12);
        // The range 0..255 excludes its upper bound, so 254 is the brightest value possible.
        EXPECT_LE(getr32(p->c), 254);
        EXPECT_LE(getg32(p->c), 254);
        EXPECT_EQ(getb32(p->c), 0);
    }
}

// ------------------------------------------------------ rand and Ratio

TEST(RandomRange, EqualBoundsGiveTheBoundAndDrawNothing) {
    for (int bound : {5, 0, -3, INT_MIN, INT_MAX}) {
        const std::vector<int> r = DrawsFrom(3, 1);
        EXPECT_EQ(rand(bound, bound), bound);
        EXPECT_EQ(std::rand(), r[0]);
    }
}

TEST(RandomRange, FollowsMinPlusRemainderWithinItsRange) {
    struct {
        int min, max;
        long long lo, hi; // every result lies in lo..hi
    } cases[] = {
        {0, 360, 0, 359},
        {0, 255, 0, 254},
        {-10, -3, -10, -4},
        {5, 1, 5, 8}, // reversed: % truncates, r >= 0
        {7, 6, 7, 7},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
        {-1, INT_MAX, -1, INT_MAX - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        const std::vector<int> r = DrawsFrom(11, 500);
        std::set<int> seen;
        for (int i = 0; i < 500; i++) {
            const int v = rand(c.min, c.max);
            // Widened first because INT_MAX - INT_MIN does not fit in an int. For the reversed
            // case 5..1 the span is -4, and r % -4 lies in 0..3, hence results from 5 to 8.
            const long long span = static_cast<long long>(c.max) - c.min;
            ASSERT_EQ(v, c.min + r[i] % span);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // Only the short ranges, of at most 7 values here, can be expected to be covered fully by
        // 500 draws; the seed is fixed, so the outcome does not vary between runs.
        if (c.hi - c.lo < 10) {
            EXPECT_EQ(static_cast<long long>(seen.size()), c.hi - c.lo + 1) << "every value occurs";
        }
    }
}

TEST(RandomRatio, ScalesByOneDrawFromHalfToHalfPlusRatio) {
    const std::vector<int> r = DrawsFrom(17, 1000);
    // Both start values lie outside the possible results, so the first draw replaces them.
    double lowest = 1e9, highest = 0;
    for (int i = 0; i < 1000; i++) {
        const double v = Ratio(10.0, 20.0);
        ASSERT_EQ(v, ExpectedRatio(r[i], 10.0, 20.0));
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, 5.0);
    EXPECT_LE(highest, 204.8 + 1e-9);
}

// ------------------------------------------------------------ Drawing

// The set of pixels of bmp that are not black.
std::set<std::pair<int, int>> Lit(BITMAP* bmp) {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (getpixel(bmp, x, y) != makecol(0, 0, 0))
                lit.insert({x, y});
    return lit;
}

class Drawing : public Particles {
  protected:
    void SetUp() override {
        // The base clears the shared particle list first; TearDown runs in the opposite order.
        Particles::SetUp();
        page = create_bitmap(40, 40);
        ASSERT_NE(page, nullptr);
        clear_to_color(page, makecol(0, 0, 0));
    }
    void TearDown() override {
        destroy_bitmap(page);
        Particles::TearDown();
    }
    BITMAP* page = nullptr;
};

TEST_F(Drawing, TheDotIsCentredOnThePositionTruncatedTowardZero) {
    struct {
        double x, y;
        int cx, cy; // centre of the dot: the corner (int)(x - 5) plus 5
    } cases[] = {
        {2.5, 20.0, 3, 20},   // corner -2, not -3
        {20.0, -2.5, 20, -2}, // the same upward
        {12.9, 12.9, 12, 12},
        {0.0, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Dots are added to what the page already holds, so the previous case's dot would
        // otherwise remain and be counted.
        clear_to_color(page, makecol(0, 0, 0));
        Add(c.x, c.y, 0, 0, 1)->c = makecol(255, 255, 255);
        Particle::DrawAll(page, 0.1);
        DeleteParticles();

        BITMAP* want = create_bitmap(40, 40);
        ASSERT_NE(want, nullptr);
        clear_to_color(want, makecol(0, 0, 0));
        circlefill(want, c.cx, c.cy, 3, makecol(255, 255, 255));
        // Only positions are compared: the drawn dot is dimmer than the reference. Where a dot
        // hangs over the border, circlefill clips the reference in the same way.
        EXPECT_EQ(Lit(page), Lit(want));
        destroy_bitmap(want);
    }
}

TEST_F(Drawing, TheDotIsAddedAtAlphaHundredWithNoMaskColour) {
    Particle* p = Add(20, 20, 0, 0, 1);
    p->c = makecol(200, 100, 40);
    Particle::DrawAll(page, 0.1);

    // Allegro's additive blender adds the sprite's channel times 100 / 256,
    // rounded down: 200 -> 78, 100 -> 39, 40 -> 15.
    const std::set<std::pair<int, int>> lit = Lit(page);
    ASSERT_EQ(lit.size(), 37u) << "a filled circle of radius 3, nothing of the magenta";
    for (const auto& xy : lit) {
        const int pixel = getpixel(page, xy.first, xy.second);
        ASSERT_EQ(getr32(pixel), 78);
        ASSERT_EQ(getg32(pixel), 39);
        ASSERT_EQ(getb32(pixel), 15);
    }

    // A second dot on the same place adds to the first.
    Particle::DrawAll(page, 0.1);
    const int twice = getpixel(page, 20, 20);
    // 78 + 78, 39 + 39 and 15 + 15. DrawAll does not clear the page, and the sums stay below 255,
    // so no channel saturates.
    EXPECT_EQ(getr32(twice), 156);
    EXPECT_EQ(getg32(twice), 78);
    EXPECT_EQ(getb32(twice), 30);
}

TEST_F(Drawing, DrawingChangesNoParticle) {
    std::srand(8);
    CreateParticles(20, 20, 20, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
    // Spreads the particles from their common start. At most 204.8 * 0.05, about 10 pixels, is
    // covered, so they stay on the 40 x 40 page.
    Particle::UpdateAll(0.05);
    struct Fields {
        Particle* p;
        double x, y, dx, dy, lf;
        int c;
    };
    std::vector<Fields> before;
    for (Particle* p : PList)
        before.push_back({p, p->x, p->y, p->dx, p->dy, p->lf, p->c});

    Particle::DrawAll(page, 0.1);

    // Must stop the test on a mismatch, since the loop below advances b in step with PList and
    // would run past the end of the snapshot.
    ASSERT_EQ(PList.size(), before.size());
    auto b = before.begin();
    for (Particle* p : PList) {
        EXPECT_EQ(p, b->p);
        EXPECT_EQ(p->x, b->x);
        EXPECT_EQ(p->y, b->y);
        EXPECT_EQ(p->dx, b->dx);
        EXPECT_EQ(p->dy, b->dy);
        EXPECT_EQ(p->lf, b->lf);
        EXPECT_EQ(p->c, b->c);
        ++b;
    }
    // Without this the test would also pass if DrawAll did nothing at all.
    EXPECT_FALSE(Lit(page).empty());
}

TEST_F(Drawing, AParticleTooFarOutForAnIntIsNotDrawn) {
    Add(1e300, 20, 0, 0, 1);
    Add(20, -1e300, 0, 0, 1);
    // NAN compares false with everything, so a range check has to be phrased so that it fails for
    // it too. Converting such values to int is undefined in C++.
    Add(NAN, 20, 0, 0, 1);
    Particle::DrawAll(page, 0.1);
    EXPECT_TRUE(Lit(page).empty());
    // Skipping is not removing: the particles stay in the list until they expire or are deleted.
    EXPECT_EQ(PList.size(), 3u);
}

TEST_F(Particles, DeleteParticlesEmptiesTheList) {
    CreateParticles(50, 1, 1, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
    ASSERT_EQ(PList.size(), 50u);
    DeleteParticles();
    EXPECT_TRUE(PList.empty());
    Particle::UpdateAll(0.1); // and the passes still work on the empty list
    EXPECT_TRUE(PList.empty());
}

} // namespace
