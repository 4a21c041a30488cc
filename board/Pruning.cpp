// The pruning search behind DoMove: alpha-beta over the tree of Min(6, 6), with
// the same leaf scores, that proves the same column while it leaves out the
// branches that cannot change it.
//
// How the choice stays identical to the plain search's:
//  - A node's value is a function of its cells alone: the win score of the
//    mover's four when any free column makes one (whichever sign that is for
//    the node), else +10000 or -10000 when no column is free, else the best of
//    its children; at depth 1 the children are the scores after the moves. So
//    the search first looks for a four-making column with bit masks, and only
//    then at children, in any order it likes. Below the root it looks from the
//    node above: a move that leaves the opponent a four-making column has
//    exactly the opponent's win score, and needs no search.
//  - Below the root, alpha-beta answers exactly inside its window and with a
//    bound outside it, and that bound is all the node above needs. Windows run
//    from -20000 to 20000, so the full board's +-10000 are never clipped.
//  - The root takes the first column (0..6) that makes four, as the plain
//    search does, and otherwise asks of each column whether it takes the choice
//    over: a lower value than the best so far, or an equal one in a higher
//    column (ties go to the later column). A window that ends just above or
//    just at the best value answers exactly that, whatever the order.
//  - Every node searched is kept by its exact cells, with its value or bound
//    and the column that decided it, for transpositions and move ordering. In
//    one reply the cells fix the depth and the kind of node, as in Search.cpp.
// The board's score cache is not touched: DoMove empties it anyway.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "Search.h"

namespace {

const uint64_t kCells = kColumnBottoms * 63; // rows 0..5 of every column
const int kInfinity = 20000;                 // beyond every value, +-10000 included
// Columns from the middle outwards: the middle ones tend to score best for
// either side, so a cut comes sooner.
const int kMiddleFirst[7] = {3, 2, 4, 1, 5, 0, 6};

// One bit per free column: the cell where its next disc lands.
uint64_t Holes(const SearchState& s) {
    return ((s.spread[0] | s.spread[1]) + kColumnBottoms) & kCells;
}

int ColumnOf(uint64_t cell) {
    int bit = 0;
    while (!(cell >> bit & 1))
        bit++;
    return bit / 7;
}

enum Kind : int8_t { kExact, kLower, kUpper };

// A searched node: its exact cells, its value (or a bound on it) and the column
// that decided it, -1 when none did.
struct Entry {
    uint64_t key; // PackedTable::KeyOf the cells; 0 marks a free place
    int16_t value;
    int8_t kind;
    int8_t move;
};

// The nodes of one reply, one place per key hash; a newer node takes the place
// of an older one. Keys are exact, so a lost entry costs time, never a value.
// A reply searches a few hundred to a few thousand nodes.
class NodeTable {
  public:
    NodeTable() { std::memset(entries, 0, sizeof entries); }
    const Entry* Find(uint64_t key) const {
        const Entry& e = entries[IndexOf(key)];
        return e.key == key ? &e : nullptr;
    }
    void Store(uint64_t key, int value, Kind kind, int move) {
        entries[IndexOf(key)] = Entry{key, int16_t(value), kind, int8_t(move)};
    }

  private:
    static const int kBits = 11;
    static size_t IndexOf(uint64_t key) {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }
    Entry entries[1 << kBits];
};

struct Pruning {
    const lines::Tables& t;
    SearchState s;
    NodeTable nodes;
    SearchCounts counts;

    int Root(int v);
    template <bool isMax> int Node(int depth, int v, int alpha, int beta);
    template <bool isMax> int Leaves(int v, int alpha, int beta);
    template <bool isMax> int Child(int column, int depth, int v, int alpha, int beta);
    template <bool isMax> int Order(uint64_t holes, int c, int first, int* order) const;
};

// The free columns, the most promising first: `first` (the column that decided
// the node before), then by the score after the move, best for the mover first.
template <bool isMax> int Pruning::Order(uint64_t holes, int c, int first, int* order) const {
    int key[7];
    int n = 0;
    for (int i = 0; i < 7; i++) {
        if (!(holes >> (i * 7) & 127))
            continue;
        int score = s.ScoreWith(t, i, c);
        int k = i == first ? -kInfinity : isMax ? -score : score;
        int j = n++;
        for (; j > 0 && key[j - 1] > k; j--) {
            key[j] = key[j - 1];
            order[j] = order[j - 1];
        }
        key[j] = k;
        order[j] = i;
    }
    return n;
}

// The free columns, `first` first, then from the middle outwards: at depth 2
// the children are cheap, and scoring every move to order them costs more
// than the order saves.
int MiddleFirst(uint64_t holes, int first, int* order) {
    int n = 0;
    if (first != -1)
        order[n++] = first;
    for (int i : kMiddleFirst)
        if (i != first && (holes >> (i * 7) & 127))
            order[n++] = i;
    return n;
}

// The value of the trial move in `column` from a node at `depth` >= 2 whose
// mover has colour v and no four-making column, within (alpha, beta).
template <bool isMax> int Pruning::Child(int column, int depth, int v, int alpha, int beta) {
    counts.trialMoves++;
    const int c = v == 1 ? 0 : 1;
    uint64_t holes = Holes(s);
    uint64_t disc = holes & (uint64_t(127) << (column * 7));
    uint64_t open = (holes & ~disc) | ((disc << 1) & kCells);
    // The opponent's node ends at once on its own four.
    if (lines::FourMakers(s.spread[1 - c], open))
        return -v * 1000;
    int score = s.score;
    s.Drop(t, column, c);
    int ist =
        depth == 2 ? Leaves<!isMax>(-v, alpha, beta) : Node<!isMax>(depth - 1, -v, alpha, beta);
    s.Lift(t, column, c);
    s.score = score;
    return ist;
}

// A node at depth 1: its trial moves are leaves, valued by their scores.
template <bool isMax> int Pruning::Leaves(int v, int alpha, int beta) {
    counts.positions++;
    const int c = v == 1 ? 0 : 1;
    uint64_t holes = Holes(s);
    if (holes == 0)
        return isMax ? -10000 : 10000;
    // No column makes four for the mover: Child has looked before it came here.
    int best = isMax ? -10000 : 10000;
    for (int i : kMiddleFirst) {
        if (!(holes >> (i * 7) & 127))
            continue;
        counts.trialMoves++;
        int score = s.ScoreWith(t, i, c);
        best = isMax ? std::max(best, score) : std::min(best, score);
        if (isMax ? best >= beta : best <= alpha)
            break;
    }
    return best;
}

// A node at depth >= 2 below the root, within (alpha, beta).
template <bool isMax> int Pruning::Node(int depth, int v, int alpha, int beta) {
    assert(depth >= 2 && alpha < beta);
    counts.positions++;
    const int c = v == 1 ? 0 : 1;
    uint64_t holes = Holes(s);
    if (holes == 0)
        return isMax ? -10000 : 10000;
    // No column makes four for the mover: Child has looked before it came here.
    // 1. A node searched before may answer at once.
    uint64_t key = PackedTable::KeyOf(s.spread[0], s.spread[1]);
    int first = -1;
    if (const Entry* e = nodes.Find(key)) {
        if (e->kind == kExact || (e->kind == kLower && e->value >= beta) ||
            (e->kind == kUpper && e->value <= alpha))
            return e->value;
        first = e->move;
        if (e->kind == kLower)
            alpha = std::max(alpha, int(e->value));
        else
            beta = std::min(beta, int(e->value));
    }
    // 2. The children, until one proves the node lies outside the window.
    int order[7];
    int n = depth == 2 ? MiddleFirst(holes, first, order) : Order<isMax>(holes, c, first, order);
    int best = isMax ? -10000 : 10000;
    int move = -1;
    int a = alpha, b = beta;
    for (int k = 0; k < n && a < b; k++) {
        int ist = Child<isMax>(order[k], depth, v, a, b);
        if (isMax ? ist > best : ist < best) {
            best = ist;
            move = order[k];
        }
        if (isMax)
            a = std::max(a, best);
        else
            b = std::min(b, best);
    }
    Kind kind = best <= alpha ? kUpper : best >= beta ? kLower : kExact;
    nodes.Store(key, best, kind, move);
    return best;
}

// The root, a Min node at depth 6 whose mover has colour v: the chosen column.
int Pruning::Root(int v) {
    counts.positions++;
    const int c = v == 1 ? 0 : 1;
    uint64_t holes = Holes(s);
    if (holes == 0)
        return -1;
    // The first column that makes four, counted from column 0.
    if (uint64_t wins = lines::FourMakers(s.spread[c], holes)) {
        counts.trialMoves++;
        return ColumnOf(wins & (~wins + 1));
    }
    int order[7];
    int n = Order<false>(holes, c, -1, order);
    int best = kInfinity;
    int choice = -1;
    for (int k = 0; k < n; k++) {
        int i = order[k];
        if (choice == -1) {
            best = Child<false>(i, 6, v, -kInfinity, kInfinity);
            choice = i;
            continue;
        }
        // Column i takes the choice over with a lower value than the best, or
        // an equal one if it is the higher column: a value below beta. A window
        // of one value asks that; only a column that does take over is searched
        // again for its value, which is exact below beta.
        int beta = i > choice ? best + 1 : best;
        if (Child<false>(i, 6, v, beta - 1, beta) >= beta)
            continue;
        best = Child<false>(i, 6, v, -kInfinity, beta);
        choice = i;
    }
    return choice;
}

} // namespace

int PruningMin(Kandrel* board, SearchCounts* counts) {
    assert(board->player == 1 || board->player == -1);
    int result;
    if (RootWithFour(board, false, 6, 6, &result))
        return result;
    Pruning pruning{lines::GetTables(), {}, {}, {}};
    pruning.s.Load(pruning.t, *board);
    result = pruning.Root(board->player);
    if (counts)
        *counts = pruning.counts;
    return result;
}

// The computer's move: Min(6, 6)'s column, found by the pruning search, played
// on this board; then the cache is emptied (and its memory freed).
int Kandrel::DoMove() {
    int move = PruningMin(this, nullptr);
    if (move != -1)
        Move(move);
    hash.Clear();
    return move;
}
