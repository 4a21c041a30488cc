// What a frame costs at scale 1 and where the desktop shows the game twice as
// large: the frame drawn as the game draws it, with a game under way and the
// cursor trail's sparks, then (at scale 2) enlarged into a page four times
// the size.
// - BM_Frame: into memory pages, with no display.
// - BM_FrameEveryRowNew: the same, with every row of the picture written into
//   its page again, as if no row were the same as two frames before.
// - BM_WindowFrame, where DISPLAY names an X server: into the window's own
//   video pages, and shown, as the game does every frame (only the wait for
//   the next 60 Hz tick is left out). The library waits for the X server to
//   have put the page on the window, so the server's copy is timed too.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

#include "Draw.h"
#include "Effects.h"
#include "Geometry.h"
#include "Pages.h"

namespace {

// About as many sparks as the cursor trail keeps alive at 60 frames a second.
const int trailParticles = 25;

void MidGame(Kandrel* game) {
    for (int column : {3, 3, 2, 4, 4, 2, 1, 5, 3, 0})
        game->Move(column);
    DeleteParticles();
    std::srand(1);
    for (int i = 0; i < trailParticles; i++)
        CreateParticles(1, 300 + rand(0, 40), 200 + rand(0, 40), 10.0, 1e6, 20.0, 0, 360, 0, 255, 0,
                        255, 0, 0);
}

// Frames into the pages that are there, at the scale that is set; with
// `show`, each page is put on the screen as the game does. With
// `everyRowNew`, no row of a page is taken as already shown, as in the frame
// where a whole new picture comes (the result's overlay): the enlargement's
// worst case.
void Frames(benchmark::State& state, bool show, bool everyRowNew = false) {
    Kandrel* game = new Kandrel;
    MidGame(game);
    BITMAP* temp = create_bitmap(560, 480);
    clear_to_color(temp, makecol(255, 255, 255));
    picture = scale > 1 ? create_bitmap(560, 480) : nullptr;
    ipage = 0;
    mouse_x = 320 * scale;
    mouse_y = 220 * scale;
    for (auto _ : state) {
        if (everyRowNew)
            ForgetShownPages();
        DrawFrame(FrameBitmap(), game, temp, 0.016);
        EnlargeFrame();
        if (show)
            FlipHook(page[ipage]);
        ipage = 1 - ipage;
    }
    state.counters["shown_pixels"] = 560.0 * 480 * scale * scale;
    if (picture)
        destroy_bitmap(picture);
    picture = nullptr;
    destroy_bitmap(temp);
    DeleteParticles();
    delete game;
}

void FreePages() {
    DestroyPages();
    scale = 1;
}

void BM_Frame(benchmark::State& state) {
    scale = int(state.range(0));
    page[0] = create_bitmap(560 * scale, 480 * scale);
    page[1] = create_bitmap(560 * scale, 480 * scale);
    Frames(state, false);
    FreePages();
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FrameEveryRowNew(benchmark::State& state) {
    scale = int(state.range(0));
    page[0] = create_bitmap(560 * scale, 480 * scale);
    page[1] = create_bitmap(560 * scale, 480 * scale);
    Frames(state, false, true);
    FreePages();
}
BENCHMARK(BM_FrameEveryRowNew)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The window opened as the game opens it at this scale: two video pages in a
// virtual screen twice the window's height.
void BM_WindowFrame(benchmark::State& state) {
    scale = int(state.range(0));
    int w = 560 * scale;
    int h = 480 * scale;
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, 2 * h) != 0) {
        state.SkipWithError("no window with two video pages at this size");
        scale = 1;
        return;
    }
    page[0] = create_video_bitmap(w, h);
    page[1] = create_video_bitmap(w, h);
    memoryPages = false;
    if (page[0] && page[1])
        Frames(state, true);
    else
        state.SkipWithError("no two video pages");
    FreePages();
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    // The window's frames where there is an X server to show them on.
    const char* display = std::getenv("DISPLAY");
    bool window = display && *display && allegro_init() == 0;
    if (!window && install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);
    if (window)
        benchmark::RegisterBenchmark("BM_WindowFrame", BM_WindowFrame)
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
