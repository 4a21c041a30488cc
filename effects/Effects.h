// The particles: coloured dots thrown out at the cursor that slow down, bounce
// off the window edges and vanish when their lifetime runs out. Pure decoration.
#pragma once

#include <allegro.h>

#include <list>

class Particle {
  public:
    double x;  // pixels from the left edge
    double y;  // pixels from the top edge
    double dx; // pixels per second, positive moves right
    double dy; // pixels per second, positive moves down
    double lf; // seconds left to live
    int c;     // makecol colour

    // Appends itself to PList; the list owns it from then on.
    Particle(int X, int Y, float angle, double speed, double lifetime, int color);
    ~Particle();
    // Moves by one frame of dt seconds, damps, ages and bounces off the edges.
    void Update(double dt);
    // Updates every particle once and deletes those whose lifetime ran out.
    static void UpdateAll(double dt);
    // A dot of radius 3 added onto dest at alpha 100; dt is not used. Skipped
    // for this frame when its 10 x 10 sprite cannot be allocated.
    void Draw(BITMAP* dest, double dt);
    // Draws every particle, oldest first, and changes none of them.
    static void DrawAll(BITMAP* dest, double dt);
};

// The edges the particles bounce off: the size of the game's own picture,
// which the shell sets once its window is open. That is the window's size, or
// a whole fraction of it where the picture is shown enlarged. With no window
// they lie at 0, as the library's screen size does then.
extern int fieldWidth;
extern int fieldHeight;

// Every live particle, oldest first.
extern std::list<Particle*> PList;
// The one cursor of the update and draw passes.
extern std::list<Particle*>::iterator it;

// A random integer in min..max-1 from the standard generator; min when the two
// are equal, and then nothing is drawn. A reversed range keeps the formula
// min + r % (max - min): rand(5, 1) lies in 5..8.
int rand(int min, int max);
// d times a random factor from 0.5 to 0.5 + 0.999 * ratio.
double Ratio(double d, double ratio);
// Emits count particles at (x, y) with angles afrom..ato-1 degrees, speed and
// lifetime scaled by Ratio, and colour channels from rf..rt-1, gf..gt-1 and
// bf..bt-1 (each 0..255). The draws per particle: angle, speed, lifetime,
// blue, green, red.
void CreateParticles(int count, int x, int y, double speed, double lf, double ratio, int afrom,
                     int ato, int rf, int rt, int gf, int gt, int bf, int bt);
// Deletes every particle that is still alive; called once when the program ends.
void DeleteParticles();
