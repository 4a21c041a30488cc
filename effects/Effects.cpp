// The particles: the cursor trail and the click burst. Every particle lives in
// PList from its creation until the update pass in which its lifetime runs
// out; nothing in the game reads them, they are only drawn.
#include "Effects.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>

int fieldWidth = 0;
int fieldHeight = 0;
std::list<Particle*> PList;
std::list<Particle*>::iterator it;

Particle::Particle(int X, int Y, float angle, double speed, double lifetime, int color) {
    x = X;
    y = Y;
    // The angle is a float; cos and sin get it widened to double.
    dx = std::cos(static_cast<double>(angle)) * speed;
    dy = std::sin(static_cast<double>(angle)) * speed;
    lf = lifetime;
    c = color;
    PList.push_back(this);
}

// Only the update pass (and DeleteParticles at exit) destroys particles, and
// it erases the list entry itself, so there is nothing to do here.
Particle::~Particle() {}

void Particle::Update(double dt) {
    x += dx * dt;
    y += dy * dt;
    // Once per update, not per second: the slowing follows the frame rate.
    dx *= 0.99;
    dy *= 0.99;
    lf -= dt;

    // Bounce off the picture's edges. The position is not clamped: a particle
    // beyond an edge stays there until its turned velocity brings it back.
    const double right = fieldWidth;
    const double bottom = fieldHeight;
    if (x < 0)
        dx = std::fabs(dx);
    if (x > right)
        dx = -std::fabs(dx);
    if (y < 0)
        dy = std::fabs(dy);
    if (y > bottom)
        dy = -std::fabs(dy);
}

void Particle::UpdateAll(double dt) {
    it = PList.begin();
    while (it != PList.end()) {
        Particle* p = *it;
        p->Update(dt);
        if (p->lf <= 0) {
            delete p;
            it = PList.erase(it);
        } else {
            ++it;
        }
    }
}

// True when the sprite's corner for coordinate v can be held by an int; far
// beyond that the sprite would be off every page anyway.
static bool CornerFitsInt(double v) {
    return v - 5 > INT_MIN && v - 5 < INT_MAX;
}

void Particle::Draw(BITMAP* dest, double /*dt*/) {
    if (!CornerFitsInt(x) || !CornerFitsInt(y))
        return;
    BITMAP* sprite = create_bitmap(10, 10);
    // Out of memory: this particle simply misses this frame.
    if (!sprite)
        return;
    clear_to_color(sprite, makecol(255, 0, 255));
    circlefill(sprite, 5, 5, 3, c);
    set_add_blender(0, 0, 0, 100);
    // Truncation toward zero, so that x = 2.5 puts the corner at -2, not -3.
    draw_trans_sprite(dest, sprite, static_cast<int>(x - 5), static_cast<int>(y - 5));
    destroy_bitmap(sprite);
}

void Particle::DrawAll(BITMAP* dest, double dt) {
    for (it = PList.begin(); it != PList.end(); ++it)
        (*it)->Draw(dest, dt);
}

int rand(int min, int max) {
    if (max == min)
        return min;
    // In 64 bits, so that no difference of two ints overflows. A reversed
    // range (max < min) keeps the same formula: % truncates and r is never
    // negative, so rand(5, 1) gives 5..8.
    const long long span = static_cast<long long>(max) - min;
    const long long r = std::rand();
    const long long value = min + r % span;
    // Only a reversed range far up the int range can leave it; wrap it round
    // as the int conversion does rather than overflow.
    return static_cast<int>(static_cast<unsigned int>(value));
}

double Ratio(double d, double ratio) {
    const int k = std::rand() % 1000;
    return (k / 1000.0 * ratio + 0.5) * d;
}

// makecol packs the channels with shifts: one outside 0..255 would spill into
// its neighbours, a negative one is undefined.
[[maybe_unused]] static bool IsChannel(int v) {
    return v >= 0 && v <= 255;
}

void CreateParticles(int count, int x, int y, double speed, double lf, double ratio, int afrom,
                     int ato, int rf, int rt, int gf, int gt, int bf, int bt) {
    for (int i = 0; i < count; i++) {
        // The draws come in this order: angle, speed, lifetime, blue, green, red.
        const int degrees = rand(afrom, ato);
        const float angle = static_cast<float>(degrees * (3.141592654 / 180));
        const double v = Ratio(speed, ratio);
        const double life = Ratio(lf, ratio);
        const int blue = rand(bf, bt);
        const int green = rand(gf, gt);
        const int red = rand(rf, rt);
        assert(IsChannel(red) && IsChannel(green) && IsChannel(blue));
        new Particle(x, y, angle, v, life, makecol(red, green, blue));
    }
}

void DeleteParticles() {
    for (Particle* p : PList)
        delete p;
    PList.clear();
    it = PList.end();
}
