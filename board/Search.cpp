// The plain move search, Max and Min: a six-ply minimax, every column at every
// node, no pruning (DoMove runs the pruning search of Pruning.cpp, and the
// tests hold it to this one). Its results are exactly those of playing and
// taking back trial moves on the board and scoring each position with Rate; it
// gets there faster by
//  - playing on a small state of its own (bit masks, column heights, line
//    indices and the running score), changed by a few table reads per disc;
//  - testing a trial move for four on the mover's discs alone: the search never
//    goes below a position with a line of four, so a new four is the mover's;
//  - keeping the value of every node it has searched, keyed by the exact cells.
//    Within one root call the cells fix the number of discs and so the depth and
//    whether the node is a Max or a Min node: a transposed node has exactly the
//    value found before, and its subtree scored the same positions.
// Every position a trial move reaches still goes through the board's score
// cache, so after Max or Min the cache holds exactly what the plain search
// leaves.
// The search needs a board that obeys gravity (every position of play does).
#include <cassert>

#include "Search.h"

namespace {

struct Search {
    const lines::Tables& t;
    ScoreCache& scores; // the board's own cache
    bool fillCache;     // false when the caller empties the cache right after
    PackedTable nodes;  // value of every searched node of this root call
    SearchState s;
    int maxdepth;
    SearchCounts counts;

    template <bool isMax> int Node(int depth, int v);
};

// One Max or Min node at depth >= 1 whose position has no line of four; v is the
// colour of the disc that its trial moves drop.
template <bool isMax> int Search::Node(int depth, int v) {
    assert(v == 1 || v == -1);
    const int c = v == 1 ? 0 : 1;
    int best = isMax ? -10000 : 10000;
    int move = -1;
    counts.positions++;
    for (int i = 0; i < 7; i++) {
        if (s.height[i] == 6)
            continue;
        counts.trialMoves++;
        // 1. The trial move: a four can only be the mover's, through the new disc.
        uint64_t disc = uint64_t(1) << (i * 7 + s.height[i]);
        uint64_t mine = s.spread[c] | disc;
        if (lines::HasFour(mine))
            return depth == maxdepth ? i : v * 1000;
        uint64_t red = c == 0 ? mine : s.spread[0];
        uint64_t blue = c == 1 ? mine : s.spread[1];
        uint64_t key = PackedTable::KeyOf(red, blue);
        // 2. Its value: a leaf's is its score; a node's comes from the node table
        //    when the node was searched before, else from searching it.
        int ist;
        if (depth == 1) {
            ist = s.ScoreWith(t, i, c);
            if (fillCache)
                scores.InsertPacked(key, ist);
        } else if (!nodes.Find(key, &ist)) {
            int score = s.score;
            s.Drop(t, i, c);
            if (fillCache)
                scores.InsertPacked(key, s.score);
            ist = Node<!isMax>(depth - 1, -v);
            nodes.Insert(key, ist);
            s.Lift(t, i, c);
            s.score = score;
        }
        // 3. Ties go to the later, higher column.
        if (isMax ? ist >= best : ist <= best) {
            move = i;
            best = ist;
        }
    }
    return depth == maxdepth ? move : best;
}

} // namespace

void SearchState::Load(const lines::Tables& t, const Kandrel& board) {
    spread[0] = spread[1] = 0;
    score = 0;
    for (int l = 0; l < lines::kLines; l++)
        index[l] = t.line[l].table;
    for (int x = 0; x < 7; x++) {
        height[x] = 0;
        for (int y = 0; y < 6 && board.field[x][y] != 0; y++)
            Drop(t, x, board.field[x][y] == 1 ? 0 : 1);
    }
}

bool RootWithFour(Kandrel* board, bool isMax, int depth, int maxdepth, int* result) {
    PositionCode code = board->GetHashCode();
    // Only play's positions: Move and Undo retrace each other only on those.
    assert(ObeysGravity(Spread(code.red), Spread(code.blue)));
    if (lines::WinScore(Spread(code.red), Spread(code.blue)) == 0)
        return false;
    // The first trial move keeps the four, and its score (a win score, never
    // cached) ends the node at once.
    for (int i = 0; i < 7; i++) {
        if (board->NextHole(i) == -1)
            continue;
        board->Move(i);
        int score = board->Rate();
        board->Undo(i);
        *result = depth == maxdepth ? i : score;
        return true;
    }
    *result = depth == maxdepth ? -1 : (isMax ? -10000 : 10000);
    return true;
}

// With fillCache false the positions the search scores are not added to the
// board's cache; only right for a caller that empties the cache at once.
int PlainSearch(Kandrel* board, bool isMax, int depth, int maxdepth, bool fillCache,
                SearchCounts* counts) {
    assert(depth >= 0); // a negative depth would search on to a full board
    if (depth == 0)
        return board->Rate();
    assert(board->player == 1 || board->player == -1);
    int result;
    if (RootWithFour(board, isMax, depth, maxdepth, &result))
        return result;

    Search search{lines::GetTables(), board->hash, fillCache, {}, {}, maxdepth, {}};
    search.s.Load(search.t, *board);
    result =
        isMax ? search.Node<true>(depth, board->player) : search.Node<false>(depth, board->player);
    if (counts)
        *counts = search.counts;
    return result;
}

int Kandrel::Max(int depth, int maxdepth) {
    return PlainSearch(this, true, depth, maxdepth, true, nullptr);
}

int Kandrel::Min(int depth, int maxdepth) {
    return PlainSearch(this, false, depth, maxdepth, true, nullptr);
}
