// The game's words, from the scenes the turn flow tells: two scenes told one
// after the other differ by one step of play, or by the player's disc and the
// computer's reply together, and the difference is said.
#include "Words.h"

#include <algorithm>

#include "Desktop.h"
#include "TurnFlow.h"

void (*SayLine)(const char*, int, int) = DesktopSay;

namespace {

// The game as it was last heard (at the start an empty board, red to move),
// and the computer's disc in words while its move waits for its check.
Scene heard = {{}, 1, false, 0};
std::string heardReply;

const char* SideName(int side) {
    return side == 1 ? "Red" : "Blue";
}

// Adds a sentence (or several) to the line, a space apart.
void Add(Line& line, const std::string& sentence) {
    if (!line.text.empty())
        line.text += ' ';
    line.text += sentence;
}

// Adds the game's own German words and marks where they stand.
void AddGerman(Line& line, const char* words) {
    if (!line.text.empty())
        line.text += ' ';
    line.germanBegin = int(line.text.size());
    line.text += words;
    line.germanEnd = int(line.text.size());
}

std::string Disc(int side, int column, int row) {
    return std::string(SideName(side)) + " in column " + std::to_string(column + 1) + ", row " +
           std::to_string(row + 1) + ".";
}

// After a take-back the player plays blue, and the computer red.
const char* YourTurn(const Scene& scene) {
    return scene.player == 1 ? "Your turn." : "Your turn, with blue.";
}

// The result as the window shows it, then in English.
void AddResult(Line& line, int result) {
    AddGerman(line, text[(result + 1) / 2]);
    Add(line, result == 1 ? "Red wins." : result == -1 ? "Blue wins." : "A draw.");
    Add(line, "Any column starts a new game.");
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

void Say(const Line& line) {
    SayLine(line.text.c_str(), line.germanBegin, line.germanEnd);
}

struct Cell {
    int column, row, side;
};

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
        return {Sentence(std::string("New game. ") + YourTurn(now))};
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
        lines.push_back(Sentence(std::string(SideName(c.side)) + " taken back from column " +
                                 std::to_string(c.column + 1) + "."));
    if (now.thinking)
        return lines;
    if (now.result != 0 && was.result == 0) {
        Line line;
        if (!reply.empty())
            Add(line, reply);
        AddResult(line, now.result);
        lines.push_back(line);
        reply.clear();
    } else if (!reply.empty()) {
        lines.push_back(Sentence(reply + " " + YourTurn(now)));
        reply.clear();
    }
    return lines;
}

Line BoardInWords(const Scene& scene) {
    Line line;
    for (int x = 0; x < columns; x++) {
        std::string column = "Column " + std::to_string(x + 1) + ":";
        bool empty = true;
        for (int y = 0; y < rows && scene.field[x][y] != 0; y++) {
            column += empty ? " " : ", ";
            column += scene.field[x][y] == 1 ? "red" : "blue";
            empty = false;
        }
        Add(line, column + (empty ? " empty." : "."));
    }
    if (scene.result != 0)
        AddResult(line, scene.result);
    else
        Add(line, scene.thinking ? "The computer is thinking." : YourTurn(scene));
    return line;
}

Line WhyNotInWords(WhyNot why, int column) {
    switch (why) {
    case WhyNot::Thinking:
        return Sentence("The computer is thinking.");
    case WhyNot::Full:
        return Sentence("Column " + std::to_string(column + 1) + " is full.");
    case WhyNot::Over:
        break;
    }
    return Sentence("The game is over. Any column starts a new game.");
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

void ForgetWords() {
    heard = Scene{{}, 1, false, 0};
    heardReply.clear();
}
