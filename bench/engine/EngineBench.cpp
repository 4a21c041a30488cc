// Times the computer's reply three ways: DoMove's pruning search, the plain
// search that DoMove ran before (the same tree without pruning), and the plain
// engine of the tests (the yardstick); then Rate alone on positions the cache
// does not hold. The chosen columns, the nodes searched and the trial moves are
// printed as a signature, so a change that alters a search shows at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Kandrel.h"
#include "Reference.h"
#include "Search.h"

namespace {

struct Root {
    std::string name;
    std::vector<int> columns; // played in turn from the empty board, red first
};

// One red disc in each column, and midgame positions, some with full columns.
const std::vector<Root>& Roots() {
    static const std::vector<Root> roots = {
        {"red0", {0}},
        {"red1", {1}},
        {"red2", {2}},
        {"red3", {3}},
        {"red4", {4}},
        {"red5", {5}},
        {"red6", {6}},
        {"mid_full3", {3, 3, 3, 3, 3, 3, 2, 4, 2}},
        {"mid_full0_6", {0, 0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 2, 4, 4}},
        {"mid_open", {3, 2, 4, 4, 2, 3, 1}},
        {"late_full2_4", {2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 0, 3, 6, 1, 5, 3}},
    };
    return roots;
}

template <class Board> void PlayRoot(Board* board, const Root& root) {
    board->Clear();
    for (int c : root.columns)
        board->Move(c);
}

// The game's reply, DoMove: the pruning search.
void BM_DoMovePruning(benchmark::State& state) {
    const Root& root = Roots()[state.range(0)];
    Kandrel board;
    for (auto _ : state) {
        PlayRoot(&board, root);
        benchmark::DoNotOptimize(board.DoMove());
    }
    // Signature: the column chosen, the nodes searched and the trial moves looked at.
    PlayRoot(&board, root);
    SearchCounts counts;
    state.counters["column"] = PruningMin(&board, &counts);
    state.counters["positions"] = double(counts.positions);
    state.counters["trial_moves"] = double(counts.trialMoves);
    state.SetLabel(root.name);
}

// The reply as DoMove made it before it pruned: the plain search, without
// filling the cache, the column played and the cache emptied.
void BM_DoMoveUnpruned(benchmark::State& state) {
    const Root& root = Roots()[state.range(0)];
    Kandrel board;
    for (auto _ : state) {
        PlayRoot(&board, root);
        int move = PlainSearch(&board, false, 6, 6, false, nullptr);
        if (move != -1)
            board.Move(move);
        board.hash.Clear();
        benchmark::DoNotOptimize(move);
    }
    PlayRoot(&board, root);
    SearchCounts counts;
    state.counters["column"] = PlainSearch(&board, false, 6, 6, false, &counts);
    state.counters["positions"] = double(counts.positions);
    state.counters["trial_moves"] = double(counts.trialMoves);
    // The positions scored, as Min(6, 6) leaves them in the cache.
    PlayRoot(&board, root);
    board.Min(6, 6);
    state.counters["scored"] = double(board.hash.Size());
    state.SetLabel(root.name);
}

// A batch of positions from random games (6 to 30 discs, no four, either side
// to move), each answered by one search; the pruning search must choose the
// plain search's column on every one of them, or the run stops.
const std::vector<Kandrel*>& Batch() {
    static const std::vector<Kandrel*> batch = [] {
        std::mt19937 rng(1919);
        std::vector<Kandrel*> positions;
        while (positions.size() < 200) {
            Kandrel* b = new Kandrel();
            int discs = std::uniform_int_distribution<int>(6, 30)(rng);
            for (int d = 0; d < discs; d++) {
                int c = std::uniform_int_distribution<int>(0, 6)(rng);
                if (b->NextHole(c) == -1)
                    continue;
                b->Move(c);
                if (std::abs(b->Rate()) == 1000) {
                    b->Undo(c);
                    break;
                }
            }
            b->player = positions.size() % 2 == 0 ? -1 : 1;
            b->hash.Clear();
            positions.push_back(b);
        }
        for (Kandrel* b : positions)
            if (PruningMin(b, nullptr) != PlainSearch(b, false, 6, 6, false, nullptr))
                std::abort();
        return positions;
    }();
    return batch;
}

void RandomBatch(benchmark::State& state, bool pruning) {
    const std::vector<Kandrel*>& batch = Batch();
    SearchCounts total;
    for (auto _ : state) {
        for (Kandrel* b : batch) {
            SearchCounts counts;
            int move =
                pruning ? PruningMin(b, &counts) : PlainSearch(b, false, 6, 6, false, &counts);
            benchmark::DoNotOptimize(move);
            total.positions += counts.positions;
            total.trialMoves += counts.trialMoves;
        }
    }
    long rounds = long(state.iterations());
    state.counters["positions"] = double(total.positions / rounds);
    state.counters["trial_moves"] = double(total.trialMoves / rounds);
    state.SetItemsProcessed(state.iterations() * long(batch.size()));
}

void BM_BatchPruning(benchmark::State& state) {
    RandomBatch(state, true);
}
void BM_BatchUnpruned(benchmark::State& state) {
    RandomBatch(state, false);
}

// Min(6, 6) as Max and Min are called directly: every scored position goes into
// the board's cache (DoMove skips that, as it empties the cache at once).
void BM_MinFillingCache(benchmark::State& state) {
    const Root& root = Roots()[state.range(0)];
    Kandrel board;
    PlayRoot(&board, root);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.Min(6, 6));
        state.PauseTiming();
        board.hash.Clear();
        state.ResumeTiming();
    }
    state.SetLabel(root.name);
}

void BM_DoMovePlain(benchmark::State& state) {
    const Root& root = Roots()[state.range(0)];
    reference::Board board;
    for (auto _ : state) {
        PlayRoot(&board, root);
        benchmark::DoNotOptimize(board.DoMove());
    }
    PlayRoot(&board, root);
    board.rateCalls = 0;
    int column = board.Min(6, 6);
    state.counters["column"] = column;
    state.counters["scored"] = double(board.hash.size());
    state.counters["rate_calls"] = double(board.rateCalls);
    state.SetLabel(root.name);
}

// A pool of played positions, each on a board of its own.
std::vector<Kandrel*> MakePool(int count) {
    std::mt19937 rng(5);
    std::vector<Kandrel*> pool;
    for (int n = 0; n < count; n++) {
        Kandrel* b = new Kandrel();
        int discs = std::uniform_int_distribution<int>(4, 30)(rng);
        for (int d = 0; d < discs; d++)
            b->Move(std::uniform_int_distribution<int>(0, 6)(rng));
        pool.push_back(b);
    }
    return pool;
}

// Rate on positions the cache does not hold: one board is given each position
// of the pool in turn (Copy, timed with it), and its cache is emptied outside
// the timing before the pool comes round again. BM_CopyOnly is the same loop
// without Rate: the difference is the time of Rate itself.
void RatePool(benchmark::State& state, bool rate) {
    const int kPool = 4096;
    std::vector<Kandrel*> pool = MakePool(kPool);
    Kandrel board;
    for (auto _ : state) {
        state.PauseTiming();
        board.hash.Clear();
        state.ResumeTiming();
        for (Kandrel* b : pool) {
            board.Copy(b);
            if (rate)
                benchmark::DoNotOptimize(board.Rate());
            else
                benchmark::DoNotOptimize(board.field[0][0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPool);
    for (Kandrel* b : pool)
        delete b;
}

void BM_RateUncached(benchmark::State& state) {
    RatePool(state, true);
}
void BM_CopyOnly(benchmark::State& state) {
    RatePool(state, false);
}

void AllRoots(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < Roots().size(); i++)
        b->Arg(int(i));
}

BENCHMARK(BM_DoMovePruning)->Apply(AllRoots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoMoveUnpruned)->Apply(AllRoots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchPruning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchUnpruned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinFillingCache)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoMovePlain)->Apply(AllRoots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
