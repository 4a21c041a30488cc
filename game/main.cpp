// Kandrel: four in a row against the computer. main starts the window, runs
// one frame after another until Esc, the close button or a stop signal, and
// tidies up.
#include "Clock.h"
#include "Controls.h"
#include "Desktop.h"
#include "Draw.h"
#include "Effects.h"
#include "Language.h"
#include "Pace.h"
#include "Pages.h"
#include "TurnFlow.h"
#include "Window.h"

int main() {
    PickLanguage(); // before any thread: it may set the process's environment
    DesktopStart();
    BITMAP* temp;
    if (!StartUp(temp)) {
        DesktopEnd(1);
        return 1;
    }
    Kandrel* game = new Kandrel;
    int mouse = 1; // 0 while a left click waits for its release
    int last = 0;  // column of the last click or key that tried a move; Space undoes there
    double oldtime = 0;
    double now;
    double dt;

    while (!EscPressed() && !closeRequested && !DesktopStopRequested()) {
        now = ElapsedMilliseconds();
        dt = FrameTime(now, oldtime);
        DrawFrame(FrameBitmap(), game, temp, dt);
        EnlargeFrame();
        PaceAndFlip();
        // The cursor trail.
        Point cursor = CursorAt();
        CreateParticles(1, cursor.x, cursor.y, 10.0, 0.02, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
        Particle::UpdateAll(dt);
        TurnFlow(game, mouse, last);
    }

    ShutDown(game, temp);
    DesktopEnd(0); // does not come back when a signal stopped the game, nor on Windows
    return 0;
}
END_OF_MAIN()
