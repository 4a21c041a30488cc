// How long the particles take in a frame: 300 live particles drawn into a
// 560 x 480 memory page (a sprite built anew per particle), then advanced.
// Allegro runs headless, so the edges lie at 0; that changes no cost.
#include "Effects.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

namespace {

const int kParticles = 300;

// 300 particles spread over the page, living far longer than any run.
void FillPage() {
    DeleteParticles();
    std::srand(1);
    for (int i = 0; i < kParticles; i++)
        CreateParticles(1, rand(0, 560), rand(0, 480), 10.0, 1e6, 20.0, 0, 360, 0, 255, 0, 255, 0,
                        0);
}

void BM_DrawAll(benchmark::State& state) {
    BITMAP* page = create_bitmap(560, 480);
    clear_bitmap(page);
    FillPage();
    for (auto _ : state)
        Particle::DrawAll(page, 0.001);
    state.counters["particles"] = static_cast<double>(PList.size());
    DeleteParticles();
    destroy_bitmap(page);
}
BENCHMARK(BM_DrawAll)->Unit(benchmark::kMicrosecond);

// What a frame spends on particles: the page is cleared as the frame does,
// then the draw pass, then the update pass.
void BM_ClearDrawUpdate(benchmark::State& state) {
    BITMAP* page = create_bitmap(560, 480);
    FillPage();
    for (auto _ : state) {
        clear_bitmap(page);
        Particle::DrawAll(page, 0.001);
        Particle::UpdateAll(0.001);
    }
    state.counters["particles"] = static_cast<double>(PList.size());
    DeleteParticles();
    destroy_bitmap(page);
}
BENCHMARK(BM_ClearDrawUpdate)->Unit(benchmark::kMicrosecond);

void BM_UpdateAll(benchmark::State& state) {
    FillPage();
    for (auto _ : state)
        Particle::UpdateAll(0.001);
    DeleteParticles();
}
BENCHMARK(BM_UpdateAll)->Unit(benchmark::kMicrosecond);

// A click burst of 100 particles, emitted and then freed.
void BM_ClickBurst(benchmark::State& state) {
    DeleteParticles();
    for (auto _ : state) {
        CreateParticles(100, 280, 240, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
        DeleteParticles();
    }
}
BENCHMARK(BM_ClickBurst)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
