// The game's state read from its window's pixels. The particles are drawn
// additively with no blue in them, so they only ever raise red and green: the
// readings below tolerate that by voting over several points.
#include "Picture.h"

#include <cassert>
#include <map>

#include "FontText.h"

namespace {

// Points on a disc of radius 32 around the cell's centre, clear of its rim.
const int sampleOffsets[3] = {-16, 0, 16};
const int samplesNeeded = 6; // of the 9 points must agree

Cell ClassifyPixel(Rgb p, bool washed) {
    if (!washed) {
        if (p.r >= 200 && p.b <= 60)
            return Cell::Red;
        if (p.b >= 200 && p.r <= 160 && p.g <= 160)
            return Cell::Blue;
        if (p.r <= 60 && p.g <= 60 && p.b <= 60)
            return Cell::Empty;
        return Cell::Unknown;
    }
    // Under the white layer at alpha 200 black becomes a light grey near 200,
    // red a pale pink and blue a pale blue.
    bool greyBlue = p.b >= 170 && p.b <= 225;
    if (p.r >= 245 && greyBlue)
        return Cell::Red;
    if (p.b >= 245 && p.r >= 170 && p.r <= 225)
        return Cell::Blue;
    if (greyBlue && p.r >= 170 && p.r <= 225)
        return Cell::Empty;
    return Cell::Unknown;
}

bool IsLightGrey(Rgb p) {
    return p.r >= 170 && p.r <= 230 && p.g >= 170 && p.g <= 230 && p.b >= 170 && p.b <= 230;
}

bool IsBlack(Rgb p) {
    return p.r <= 40 && p.g <= 40 && p.b <= 40;
}

// Share of the cells' corners, where no disc reaches, that pass the test.
template <class Test> double CornerShare(const Shot& s, Test test) {
    int yes = 0;
    int all = 0;
    for (int c = 0; c < 7; c++) {
        for (int k = 0; k < 6; k++) {
            all++;
            if (test(s.At(80 * c + 8, 80 * k + 8)))
                yes++;
        }
    }
    return double(yes) / all;
}

} // namespace

int CellX(int column) {
    return 80 * column + 40;
}
int CellY(int row) {
    return 480 - 80 * row - 40;
}

bool BoardPicture::operator==(const BoardPicture& o) const {
    for (int c = 0; c < 7; c++)
        for (int r = 0; r < 6; r++)
            if (cell[c][r] != o.cell[c][r])
                return false;
    return true;
}

int BoardPicture::Count(Cell what) const {
    int n = 0;
    for (int c = 0; c < 7; c++)
        for (int r = 0; r < 6; r++)
            n += cell[c][r] == what;
    return n;
}

int BoardPicture::NextHole(int column) const {
    assert(column >= 0 && column < 7);
    for (int r = 0; r < 6; r++)
        if (cell[column][r] == Cell::Empty)
            return r;
    return -1;
}

std::string BoardPicture::Describe() const {
    std::string out;
    for (int r = 5; r >= 0; r--) {
        out += "\n";
        for (int c = 0; c < 7; c++) {
            Cell x = cell[c][r];
            out += x == Cell::Red ? 'R' : x == Cell::Blue ? 'B' : x == Cell::Empty ? '.' : '?';
        }
    }
    return out;
}

Cell ReadCell(const Shot& s, int column, int row, bool washed) {
    std::map<Cell, int> votes;
    for (int dy : sampleOffsets)
        for (int dx : sampleOffsets)
            votes[ClassifyPixel(s.At(CellX(column) + dx, CellY(row) + dy), washed)]++;
    for (const auto& v : votes)
        if (v.first != Cell::Unknown && v.second >= samplesNeeded)
            return v.first;
    return Cell::Unknown;
}

// The cursor disc's radius is 16: the corners of the 32-pixel sample grid lie outside it.
Cell ReadCellUnderCursor(const Shot& s, int column, int row, bool washed) {
    Cell seen = Cell::Unknown;
    for (int dy : {-16, 16})
        for (int dx : {-16, 16}) {
            Cell c = ClassifyPixel(s.At(CellX(column) + dx, CellY(row) + dy), washed);
            if (c == Cell::Unknown || (seen != Cell::Unknown && c != seen))
                return Cell::Unknown;
            seen = c;
        }
    return seen;
}

bool ReadBoard(const Shot& s, bool washed, BoardPicture* board) {
    if (s.w < 560 || s.h < 480)
        return false;
    bool known = true;
    for (int c = 0; c < 7; c++) {
        for (int r = 0; r < 6; r++) {
            board->cell[c][r] = ReadCell(s, c, r, washed);
            known = known && board->cell[c][r] != Cell::Unknown;
        }
    }
    return known;
}

bool IsWashedOut(const Shot& s) {
    return s.w >= 560 && CornerShare(s, IsLightGrey) >= 0.8;
}

bool IsClearBlack(const Shot& s) {
    return s.w >= 560 && CornerShare(s, IsBlack) >= 0.8;
}

bool Reduce(const Shot& s, int k, Shot* small) {
    if (k < 1 || s.w != 560 * k || s.h != 480 * k)
        return false;
    small->w = 560;
    small->h = 480;
    small->px.assign(size_t(560) * 480, 0);
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            uint32_t corner = s.px[size_t(y - y % k) * size_t(s.w) + size_t(x - x % k)];
            if (s.px[size_t(y) * size_t(s.w) + size_t(x)] != corner)
                return false;
        }
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 560; x++)
            small->px[size_t(y) * 560 + size_t(x)] =
                s.px[size_t(y * k) * size_t(s.w) + size_t(x * k)];
    return true;
}

Cell CursorSide(const Shot& s, int x, int y) {
    if (s.Is(x, y, red))
        return Cell::Red;
    if (s.Is(x, y, blue))
        return Cell::Blue;
    return Cell::Unknown;
}

int ParticlePixels(const Shot& s, int x, int y, int rmin, int rmax) {
    int n = 0;
    for (int j = y - rmax; j <= y + rmax; j++) {
        for (int i = x - rmax; i <= x + rmax; i++) {
            int d2 = (i - x) * (i - x) + (j - y) * (j - y);
            if (i < 0 || j < 0 || i >= s.w || j >= s.h || d2 < rmin * rmin || d2 > rmax * rmax)
                continue;
            n += !s.Is(i, j, Rgb{0, 0, 0}) && !s.Is(i, j, white) && !s.Is(i, j, red) &&
                 !s.Is(i, j, blue);
        }
    }
    return n;
}

bool ShowsText(const Shot& s, int x, int y, const std::string& text, Rgb c) {
    TextMask m = RenderText(text);
    if (x + m.w > s.w || y + m.h > s.h)
        return false;
    for (int j = 0; j < m.h; j++)
        for (int i = 0; i < m.w; i++)
            if (s.Is(x + i, y + j, c) != m.At(i, j))
                return false;
    return true;
}

int ReadFps(const Shot& s) {
    // "Fps: " and up to three digits; the box ends well before the grid line at x = 79.
    const int boxW = 64;
    static std::map<int, TextMask> masks;
    if (masks.empty())
        for (int n = 0; n < 1000; n++)
            masks[n] = RenderText("Fps: " + std::to_string(n));
    if (s.w < boxW)
        return -1;
    for (const auto& [n, m] : masks) {
        bool same = true;
        // Row 0 and column 0 are the window's white border, under the text.
        for (int y = 1; y < m.h && same; y++)
            for (int x = 1; x < boxW && same; x++)
                same = s.Is(x, y, white) == (x < m.w && m.At(x, y));
        if (same)
            return n;
    }
    return -1;
}

bool HasFour(const BoardPicture& b, Cell c) {
    const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int x = 0; x < 7; x++) {
        for (int y = 0; y < 6; y++) {
            for (const auto& d : steps) {
                int n = 0;
                while (n < 4 && x + n * d[0] < 7 && y + n * d[1] >= 0 && y + n * d[1] < 6 &&
                       b.cell[x + n * d[0]][y + n * d[1]] == c)
                    n++;
                if (n == 4)
                    return true;
            }
        }
    }
    return false;
}
