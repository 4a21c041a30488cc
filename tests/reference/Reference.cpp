// The plain engine, following the game's rules for the score and the search
// one step at a time. Nothing here is tuned.
#include "Reference.h"

namespace reference {

static int Weight(int x) {
    // Columns 0 to 6 weigh 0, 1, 2, 3, 2, 1, 0.
    return 3 - (x > 3 ? x - 3 : 3 - x);
}

static bool OnBoard(int x, int y) {
    return x >= 0 && x < 7 && y >= 0 && y < 6;
}

int RateCells(const int field[7][6]) {
    int result = 0;
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            int v = field[x][y];
            result += v * Weight(x);
            if (v == 0)
                continue;
            for (int dx = -1; dx <= 0; dx++) {
                for (int dy = -1; dy <= 1; dy++) {
                    // Leaves (-1, -1), (-1, 0), (-1, 1) and (0, -1): each of the four line
                    // directions once, since the loop over s walks both ways.
                    if ((dx == 0 && dy == 0) || dx + dy == 1)
                        continue;
                    int run = 0;
                    int free[2] = {0, 0};
                    for (int s = 0; s < 2; s++) {
                        int sx = s == 0 ? -dx : dx;
                        int sy = s == 0 ? -dy : dy;
                        for (int k = 1; OnBoard(x + k * sx, y + k * sy); k++) {
                            int c = field[x + k * sx][y + k * sy];
                            // Only discs joined to this one without a gap count. Behind a gap
                            // empty cells still add up, but the next disc of either colour ends
                            // the walk.
                            if (c == v && free[s] == 0)
                                run++;
                            else if (c == 0)
                                free[s]++;
                            else
                                break;
                        }
                    }
                    // run leaves out the disc itself, so 3 means four in a row. The sum so far is
                    // dropped.
                    if (run > 2)
                        return v * 1000;
                    // The line must have room for four. Red discs alone at columns 3 and 4 of row
                    // 0 each add 2 + 1 + 3 = 6; with the weights 3 and 2 the score is 17.
                    if (run > 0 && free[0] + run + free[1] > 2)
                        result += (free[0] + run * run + free[1]) * v;
                }
            }
        }
    }
    return result;
}

std::pair<uint64_t, uint64_t> CodeOf(const int field[7][6]) {
    uint64_t red = 0, blue = 0;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++) {
            // The bits go up to 41, so the 1 must be widened before the shift.
            if (field[x][y] == 1)
                red |= uint64_t(1) << (x * 6 + y);
            if (field[x][y] == -1)
                blue |= uint64_t(1) << (x * 6 + y);
        }
    return {red, blue};
}

Board::Board() {
    Clear();
}

void Board::Clear() {
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 6; y++)
            field[x][y] = 0;
    player = 1;
}

int Board::NextHole(int column) {
    for (int y = 0; y < 6; y++)
        if (field[column][y] == 0)
            return y;
    return -1;
}

int Board::Move(int move) {
    int row = NextHole(move);
    if (row == -1)
        return -1;
    field[move][row] = player;
    player = -player;
    return row;
}

int Board::Undo(int move) {
    int temp = NextHole(move);
    if (temp == 0)
        return -1;
    // A full column has no hole; its top disc is in row 5.
    if (temp == -1)
        temp = 6;
    field[move][temp - 1] = 0;
    player = -player;
    return temp - 1;
}

int Board::Rate() {
    rateCalls++;
    auto code = CodeOf(field);
    auto it = hash.find(code);
    if (it != hash.end())
        return it->second;
    int result = RateCells(field);
    // Wins stay out of the cache and are scanned again each time.
    if (result != 1000 && result != -1000)
        hash[code] = result;
    return result;
}

int Board::Max(int depth, int maxdepth) {
    // Min has just rated this position, so the cache answers.
    if (depth == 0)
        return Rate();
    int best = -10000, move = -1;
    for (int i = 0; i < 7; i++) {
        if (NextHole(i) == -1)
            continue;
        Move(i);
        int score = Rate();
        if (score == 1000 || score == -1000) {
            Undo(i);
            // The top level returns a column, deeper levels a score.
            return depth == maxdepth ? i : score;
        }
        int ist = Min(depth - 1, maxdepth);
        // On a tie the later column wins.
        if (ist >= best) {
            move = i;
            best = ist;
        }
        Undo(i);
    }
    return depth == maxdepth ? move : best;
}

// Mirrors Max for player -1, keeping the lowest score.
int Board::Min(int depth, int maxdepth) {
    if (depth == 0)
        return Rate();
    int best = 10000, move = -1;
    for (int i = 0; i < 7; i++) {
        if (NextHole(i) == -1)
            continue;
        Move(i);
        int score = Rate();
        if (score == 1000 || score == -1000) {
            Undo(i);
            return depth == maxdepth ? i : score;
        }
        int ist = Max(depth - 1, maxdepth);
        if (ist <= best) {
            move = i;
            best = ist;
        }
        Undo(i);
    }
    return depth == maxdepth ? move : best;
}

int Board::DoMove() {
    // Expects blue to move, as Min looks for the lowest score; -1 means that the board is full.
    int move = Min(6, 6);
    if (move != -1)
        Move(move);
    hash.clear();
    return move;
}

} // namespace reference
