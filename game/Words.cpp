// The game's words, from the scenes the turn flow tells: two scenes told one
// after the other differ by one step of play, or by the player's disc and the
// computer's reply together, and the difference is said.
#include "Words.h"

#include <algorithm>

#include "Clock.h"
#include "Desktop.h"
#include "Language.h"
#include "TurnFlow.h"

void (*SayLine)(const char*, const char*, int, int) = DesktopSay;
long long (*WordsClock)() = ElapsedMilliseconds;

namespace {

// The game as it was last heard (at the start an empty board, red to move),
// and the computer's disc in words while its move waits for its check.
Scene heard = {{}, 1, false, 0};
std::string heardReply;

// The line of the latest arrow, waiting until the arrows are still; `moved`
// when an arrow of its run moved the cursor, so that the line says where.
struct WaitingCursor {
    bool waiting = false;
    bool moved = false;
    Line line;
    long long at = 0;
};
WaitingCursor cursor;

// The latest line as the desktop says it (the lines said within
// quickMilliseconds of each other, joined), and when its last part came.
Line latest;
long long latestAt = 0;

// Adds a sentence (or several) to the line, a space apart.
void Add(Line& line, const std::string& sentence) {
    if (!line.text.empty())
        line.text += ' ';
    line.text += sentence;
}

struct Cell {
    int column, row, side;
};

bool InGerman(const Line& line) {
    return line.language == "de" || line.language.compare(0, 3, "de-") == 0;
}

// Adds the game's own German words, and marks where they stand in a line of
// another language.
void AddGerman(Line& line, const char* words) {
    if (InGerman(line))
        return Add(line, words);
    if (!line.text.empty())
        line.text += ' ';
    line.germanBegin = int(line.text.size());
    line.text += words;
    line.germanEnd = int(line.text.size());
}

std::string Disc(int side, int column, int row) {
    return Format(side == 1 ? _("Red in column %d, row %d.") : _("Blue in column %d, row %d."),
                  {column + 1, row + 1});
}

// After a take-back the player plays blue, and the computer red.
const char* YourTurn(const Scene& scene) {
    return scene.player == 1 ? _("Your turn.") : _("Your turn, with blue.");
}

// A take-back always hands the player the other colour, so it is named.
const char* YourTurnAfterTakeBack(const Scene& scene) {
    return scene.player == 1 ? _("Your turn, with red.") : _("Your turn, with blue.");
}

std::string TakenBack(const Cell& cell, const Scene& now) {
    const char* taken =
        cell.side == 1 ? _("Red taken back from column %d.") : _("Blue taken back from column %d.");
    return Format(taken, {cell.column + 1}) + " " + YourTurnAfterTakeBack(now);
}

bool OnBoard(int x, int y) {
    return x >= 0 && x < columns && y >= 0 && y < rows;
}

// An unbroken line of one colour: its first cell (the leftmost; in a column,
// the lowest), the step to the next and how many cells it has.
struct Run {
    int x, y, dx, dy, length;
};

// The lines of four or more of `side`. The game ends at the first four, so
// they all go through the disc that ended it: one, or more where that disc
// completed several at once.
std::vector<Run> FoursOf(const Scene& scene, int side) {
    const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}}; // row, column, rising, falling
    std::vector<Run> fours;
    for (int x = 0; x < columns; x++)
        for (int y = 0; y < rows; y++)
            for (const auto& step : steps) {
                int dx = step[0], dy = step[1];
                bool continues = OnBoard(x - dx, y - dy) && scene.field[x - dx][y - dy] == side;
                if (scene.field[x][y] != side || continues)
                    continue; // each line once, from its first cell
                int length = 1;
                while (OnBoard(x + length * dx, y + length * dy) &&
                       scene.field[x + length * dx][y + length * dy] == side)
                    length++;
                if (length >= 4)
                    fours.push_back({x, y, dx, dy, length});
            }
    return fours;
}

// "four in row 1, columns 2 to 5": the line's kind and its cells, in the
// words that name a disc.
std::string FourInWords(const Run& run) {
    // TRANSLATORS: how many discs the winning line holds, as in "four in
    // row 1, columns 2 to 5"; a line of five or more comes with a later disc.
    const char* const counts[] = {N_("four"), N_("five"), N_("six"), N_("seven")};
    std::string count = _(counts[run.length - 4]);
    int endX = run.x + (run.length - 1) * run.dx, endY = run.y + (run.length - 1) * run.dy;
    if (run.dy == 0)
        // TRANSLATORS: where a winning row stands; %1$s is how many discs it
        // holds ("four"), then the row and its first and last column.
        return Format(_("%1$s in row %2$d, columns %3$d to %4$d"),
                      {count, run.y + 1, run.x + 1, endX + 1});
    if (run.dx == 0)
        // TRANSLATORS: a winning column; %1$s is how many discs ("four").
        return Format(_("%1$s in column %2$d, rows %3$d to %4$d"),
                      {count, run.x + 1, run.y + 1, endY + 1});
    // TRANSLATORS: a winning diagonal, from its left end to its right end;
    // %1$s is how many discs ("four").
    return Format(_("%1$s on a diagonal from column %2$d, row %3$d to column %4$d, row %5$d"),
                  {count, run.x + 1, run.y + 1, endX + 1, endY + 1});
}

// "Red wins: four in row 1, columns 2 to 5." and every other line of the win.
std::string WinInWords(const Scene& scene, int side) {
    std::vector<Run> fours = FoursOf(scene, side);
    std::string where = fours.empty() ? std::string() : FourInWords(fours[0]);
    for (size_t i = 1; i < fours.size(); i++)
        // TRANSLATORS: two winning lines that one disc completed at once.
        where = Format(_("%1$s, and %2$s"), {where, FourInWords(fours[i])});
    // TRANSLATORS: said right after the picture's own "Rot gewinnt!" or
    // "Blau gewinnt!", which a German line does not repeat; %s is where the
    // winning line stands ("four in row 1, columns 2 to 5").
    return Format(side == 1 ? _("Red wins: %s.") : _("Blue wins: %s."), {where});
}

// The result as the window shows it, then in the line's language, with where
// the four stands.
void AddResult(Line& line, const Scene& scene) {
    AddGerman(line, text[(scene.result + 1) / 2]);
    // TRANSLATORS: said right after the picture's own "Unentschieden!", which
    // a German line does not repeat: what the draw means.
    Add(line, scene.result == 3 ? std::string(_("A draw.")) : WinInWords(scene, scene.result));
    Add(line, _("Any column starts a new game."));
}

Line Sentence(const std::string& text) {
    Line line;
    Add(line, text);
    return line;
}

bool Same(const Scene& a, const Scene& b) {
    return a.player == b.player && a.thinking == b.thinking && a.result == b.result &&
           std::equal(&a.field[0][0], &a.field[0][0] + columns * rows, &b.field[0][0]);
}

// Adds `more` to the latest line, as the desktop joins a quick line to the
// one before it. A line holds one stretch of German, the first.
void Join(Line& line, const Line& more) {
    int offset = line.text.empty() ? 0 : int(line.text.size()) + 1;
    Add(line, more.text);
    if (line.germanEnd == 0 && more.germanEnd != 0) {
        line.germanBegin = offset + more.germanBegin;
        line.germanEnd = offset + more.germanEnd;
    }
}

// To the desktop, and kept as (part of) the latest line for R.
void Speak(const Line& line) {
    SayLine(line.text.c_str(), line.language.c_str(), line.germanBegin, line.germanEnd);
    long long now = WordsClock();
    if (!latest.text.empty() && now - latestAt < quickMilliseconds)
        Join(latest, line);
    else
        latest = line;
    latestAt = now;
}

void SayWaitingCursor() {
    if (!cursor.waiting)
        return;
    cursor.waiting = false;
    Speak(cursor.line);
}

// Every line but the arrows' own: the arrows' waiting line goes first, since
// its key came first.
void Say(const Line& line) {
    SayWaitingCursor();
    Speak(line);
}

// The discs that came and went from `was` to `now`, column by column.
void CompareCells(const Scene& was, const Scene& now, std::vector<Cell>& dropped,
                  std::vector<Cell>& taken) {
    for (int x = 0; x < columns; x++)
        for (int y = 0; y < rows; y++) {
            if (was.field[x][y] == 0 && now.field[x][y] != 0)
                dropped.push_back({x, y, now.field[x][y]});
            if (was.field[x][y] != 0 && now.field[x][y] == 0)
                taken.push_back({x, y, was.field[x][y]});
        }
}

} // namespace

std::vector<Line> WordsFor(const Scene& was, const Scene& now, std::string& reply) {
    if (was.result != 0 && now.result == 0) {
        reply.clear();
        return {Sentence(std::string(_("New game.")) + " " + YourTurn(now))};
    }
    std::vector<Cell> dropped, taken;
    CompareCells(was, now, dropped, taken);
    // Sides take turns, so the side that was to move dropped first. The
    // player's disc is said at once; the computer's waits for its check.
    std::stable_partition(dropped.begin(), dropped.end(),
                          [&](const Cell& c) { return c.side == was.player; });
    std::vector<Line> lines;
    for (size_t i = 0; i < dropped.size(); i++) {
        std::string disc = Disc(dropped[i].side, dropped[i].column, dropped[i].row);
        if (i > 0 || was.thinking)
            reply = disc;
        else
            lines.push_back(Sentence(disc));
    }
    for (const Cell& c : taken)
        lines.push_back(Sentence(TakenBack(c, now)));
    if (now.thinking)
        return lines;
    if (now.result != 0 && was.result == 0) {
        Line line;
        if (!reply.empty())
            Add(line, reply);
        AddResult(line, now);
        lines.push_back(line);
        reply.clear();
    } else if (!reply.empty()) {
        lines.push_back(Sentence(reply + " " + YourTurn(now)));
        reply.clear();
    }
    return lines;
}

namespace {

// "Column 2: red, blue.", the discs from the bottom up, or "Column 2: empty.",
// and how many discs it holds.
std::string ColumnInWords(const Scene& scene, int x, int& discs) {
    std::string list;
    for (discs = 0; discs < rows && scene.field[x][discs] != 0; discs++) {
        // TRANSLATORS: a disc's colour as a column is read out, bottom up:
        // "Column 2: red, blue."
        const char* colour = scene.field[x][discs] == 1 ? _("red") : _("blue");
        // TRANSLATORS: the discs of a column so far, then the next one up.
        list = discs == 0 ? std::string(colour) : Format(_("%1$s, %2$s"), {list, colour});
    }
    if (discs == 0)
        return Format(_("Column %d: empty."), {x + 1});
    // TRANSLATORS: %2$s lists the column's discs from the bottom up.
    return Format(_("Column %1$d: %2$s."), {x + 1, list});
}

} // namespace

Line BoardInWords(const Scene& scene) {
    Line line;
    for (int x = 0; x < columns; x++) {
        int discs;
        Add(line, ColumnInWords(scene, x, discs));
    }
    if (scene.result != 0)
        AddResult(line, scene);
    else
        Add(line, scene.thinking ? _("The computer is thinking.") : YourTurn(scene));
    return line;
}

Line WhyNotInWords(WhyNot why, int column) {
    switch (why) {
    case WhyNot::Thinking:
        return Sentence(_("The computer is thinking."));
    case WhyNot::Full:
        return Sentence(Format(_("Column %d is full."), {column + 1}));
    case WhyNot::Empty:
        return Sentence(Format(_("Nothing to take back in column %d."), {column + 1}));
    case WhyNot::Edge:
        return Sentence(Format(column == 0 ? _("Column %d is the left edge.")
                                           : _("Column %d is the right edge."),
                               {column + 1}));
    case WhyNot::NothingYet:
        // TRANSLATORS: R, which says the latest line again, before any line.
        return Sentence(_("Nothing has been said yet."));
    case WhyNot::Over:
        break;
    }
    return Sentence(std::string(_("The game is over.")) + " " + _("Any column starts a new game."));
}

Line CursorInWords(const Scene& scene, int column, bool atEdge) {
    if (atEdge)
        return WhyNotInWords(WhyNot::Edge, column);
    int discs;
    std::string words = ColumnInWords(scene, column, discs);
    if (discs == rows)
        return WhyNotInWords(WhyNot::Full, column);
    if (discs > 0)
        // TRANSLATORS: how many cells of the column are still free.
        words += " " + Format(_("%d free."), {rows - discs});
    return Sentence(words);
}

void HearGame(const Scene& now) {
    if (Same(now, heard))
        return;
    std::vector<Line> lines = WordsFor(heard, now, heardReply);
    heard = now;
    for (const Line& line : lines)
        Say(line);
}

void SayBoard() {
    Say(BoardInWords(heard));
}

void SayWhyNot(WhyNot why, int column) {
    Say(WhyNotInWords(why, column));
}

// A run that moved the cursor and then pushed against the edge still says
// where it stopped: the column, which is the edge's.
void HearCursor(int column, bool atEdge) {
    long long now = WordsClock();
    if (cursor.waiting && now - cursor.at >= quickMilliseconds)
        SayWaitingCursor(); // a slow frame: the run before ended long ago
    bool stoppedAtEdge = atEdge && cursor.waiting && cursor.moved;
    if (!stoppedAtEdge) {
        cursor.line = CursorInWords(heard, column, atEdge);
        cursor.moved = !atEdge;
    }
    cursor.waiting = true;
    cursor.at = now;
}

void SayCursorWhenStill() {
    if (cursor.waiting && WordsClock() - cursor.at >= quickMilliseconds)
        SayWaitingCursor();
}

// Said again as it stands, not added to itself: R twice says it twice.
// An arrows' line still waiting is the latest, and is said now, once.
void SayAgain() {
    if (cursor.waiting)
        SayWaitingCursor();
    else if (latest.text.empty())
        Say(WhyNotInWords(WhyNot::NothingYet, 0));
    else
        SayLine(latest.text.c_str(), latest.language.c_str(), latest.germanBegin, latest.germanEnd);
}

void ForgetWords() {
    heard = Scene{{}, 1, false, 0};
    heardReply.clear();
    cursor = WaitingCursor();
    latest = Line();
    latestAt = 0;
}
