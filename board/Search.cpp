// The move search: a plain six-ply minimax, every column at every node, no
// pruning. Its results are exactly those of playing and taking back trial moves
// on the board and scoring each position with Rate; it gets there faster by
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
// leaves. DoMove skips that, since it empties the cache at once.
// The search needs a board that obeys gravity (every position of play does).
#include <cassert>

#include "Kandrel.h"
#include "Lines.h"

namespace {

// The position as the search plays on it. Colour c is 0 for red, 1 for blue.
struct SearchState {
    uint64_t spread[2]; // red, blue with 7 bits per column (see Spread)
    int height[7];
    int index[lines::kLines]; // each line's entry in the value table
    int score; // the sum of the line entries: the position's score while it has no four

    // The score after a disc of colour c in the column, without dropping it.
    int ScoreWith(const lines::Tables& t, int column, int c) const {
        const lines::CellLines& cl = t.cell[column][height[column]];
        int after = score;
        for (int j = 0; j < cl.count; j++) {
            int i = index[cl.line[j]];
            after += t.value[i + cl.bit[c][j]] - t.value[i];
        }
        return after;
    }
    void Drop(const lines::Tables& t, int column, int c) {
        score = ScoreWith(t, column, c);
        int row = height[column]++;
        spread[c] |= uint64_t(1) << (column * 7 + row);
        const lines::CellLines& cl = t.cell[column][row];
        for (int j = 0; j < cl.count; j++)
            index[cl.line[j]] += cl.bit[c][j];
    }
    // Takes the top disc of the column back; the caller restores the score it kept.
    void Lift(const lines::Tables& t, int column, int c) {
        int row = --height[column];
        spread[c] &= ~(uint64_t(1) << (column * 7 + row));
        const lines::CellLines& cl = t.cell[column][row];
        for (int j = 0; j < cl.count; j++)
            index[cl.line[j]] -= cl.bit[c][j];
    }
};

struct Search {
    const lines::Tables& t;
    ScoreCache& scores; // the board's own cache
    bool fillCache;     // false when the caller empties the cache right after
    PackedTable nodes;  // value of every searched node of this root call
    SearchState s;
    int maxdepth;

    template <bool isMax> int Node(int depth, int v);
};

// One Max or Min node at depth >= 1 whose position has no line of four; v is the
// colour of the disc that its trial moves drop.
template <bool isMax> int Search::Node(int depth, int v) {
    assert(v == 1 || v == -1);
    const int c = v == 1 ? 0 : 1;
    int best = isMax ? -10000 : 10000;
    int move = -1;
    for (int i = 0; i < 7; i++) {
        if (s.height[i] == 6)
            continue;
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

// Max or Min from the board's position. With fillCache false the positions the
// search scores are not added to the board's cache; only right for a caller
// that empties the cache at once (DoMove), so that nobody can tell.
int Run(Kandrel* board, bool isMax, int depth, int maxdepth, bool fillCache) {
    assert(depth >= 0); // a negative depth would search on to a full board
    if (depth == 0)
        return board->Rate();
    assert(board->player == 1 || board->player == -1);
    PositionCode code = board->GetHashCode();
    // Only play's positions: Move and Undo retrace each other only on those.
    assert(ObeysGravity(Spread(code.red), Spread(code.blue)));
    if (lines::WinScore(Spread(code.red), Spread(code.blue)) != 0) {
        // The root already has four: the first trial move keeps it, and its score
        // (a win score, never cached) ends the node at once.
        for (int i = 0; i < 7; i++) {
            if (board->NextHole(i) == -1)
                continue;
            board->Move(i);
            int score = board->Rate();
            board->Undo(i);
            return depth == maxdepth ? i : score;
        }
        return depth == maxdepth ? -1 : (isMax ? -10000 : 10000);
    }

    // Build the search's state by dropping the board's discs column by column.
    Search search{lines::GetTables(), board->hash, fillCache, {}, {}, maxdepth};
    SearchState& s = search.s;
    s.spread[0] = s.spread[1] = 0;
    s.score = 0;
    for (int l = 0; l < lines::kLines; l++)
        s.index[l] = search.t.line[l].table;
    for (int x = 0; x < 7; x++) {
        s.height[x] = 0;
        for (int y = 0; y < 6 && board->field[x][y] != 0; y++)
            s.Drop(search.t, x, board->field[x][y] == 1 ? 0 : 1);
    }
    assert(s.spread[0] == Spread(code.red) && s.spread[1] == Spread(code.blue));

    return isMax ? search.Node<true>(depth, board->player)
                 : search.Node<false>(depth, board->player);
}

} // namespace

int Kandrel::Max(int depth, int maxdepth) {
    return Run(this, true, depth, maxdepth, true);
}

int Kandrel::Min(int depth, int maxdepth) {
    return Run(this, false, depth, maxdepth, true);
}

// The computer's move: Min(6, 6) played on this board, then the cache emptied
// (and its memory freed). As the cache is emptied anyway, the search skips
// filling it: a reply then allocates only its table of searched nodes.
int Kandrel::DoMove() {
    int move = Run(this, false, 6, 6, false);
    if (move != -1)
        Move(move);
    hash.Clear();
    return move;
}
