// The shared helpers and the test program's main, which starts Allegro
// without a display before any test runs.
#include "GameTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "Clock.h"
#include "Effects.h"
#include "InputLatch.h"
#include "Language.h"
#include "Words.h"

// Stands in for the shell's outside world, so that tests can read back what it did. ResetShell
// points the shell's hooks (SpaceWaitStep, SayLine, WordsClock) at functions here, which count and
// record into these statics; SpaceWaits, SaidLanguages and TakeSaid hand the records to a test.
// Play and SetCells build a board, Columns writes one out, and WaitForComputer keeps the test in
// step with the worker thread.
static int spaceWaits = 0;
static std::vector<std::string> said;
// Runs parallel to said: entry i is the language of line i, so both are filled and emptied
// together.
static std::vector<std::string> saidLanguages;
static long long wordsNow = 0;

static long long WordsNow() {
    return wordsNow;
}

void PassMilliseconds(long long ms) {
    wordsNow += ms;
}

static void KeepLine(const char* line, const char* language, int germanBegin, int germanEnd) {
    std::string text = line;
    if (germanEnd > germanBegin) {
        // The closing bracket goes in first, since inserting at the front would shift the end:
        // with 0 and 12, "Rot gewinnt! Red" becomes "[Rot gewinnt!] Red".
        text.insert(size_t(germanEnd), "]");
        text.insert(size_t(germanBegin), "[");
    }
    said.push_back(text);
    saidLanguages.push_back(language);
}

// The wait for the release of Space would block a single-threaded test: the
// key is let go on the first poll, which is counted.
static void LetGoOfSpace() {
    spaceWaits++;
    key[KEY_SPACE] = 0;
}

// Does not wait for a computer's move still under way; the fixtures do that in TearDown.
void ResetShell() {
    gameover = 0;
    doneProof = true;
    keyCursor = KeyCursor{-1, {0, 0}};
    ipage = 0;
    scale = 1;
    picture = nullptr;
    ForgetShownPages();
    mouse_b = 0;
    mouse_x = 0;
    mouse_y = 0;
    key[KEY_SPACE] = 0;
    spaceWaits = 0;
    SpaceWaitStep = LetGoOfSpace;
    ForgetInput();
    PickLanguageOf({}); // English, whatever the machine's environment asks for
    ForgetWords();
    said.clear();
    saidLanguages.clear();
    SayLine = KeepLine;
    wordsNow = 0;
    WordsClock = WordsNow;
    DeleteParticles();
}

int Middle(int column) {
    return column * 80 + 40;
}

void Play(Kandrel* game, const char* moves) {
    game->Clear();
    std::istringstream in(moves);
    for (int column; in >> column;)
        EXPECT_NE(game->Move(column), -1) << "column " << column << " of " << moves;
}

void SetCells(Kandrel* game, const char* const picture[6], int player) {
    int discs = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 7; x++) {
            // Row 0 of the field is the bottom one, so y = 0 reads picture[5].
            char c = picture[5 - y][x];
            game->field[x][y] = c == 'R' ? 1 : c == 'B' ? -1 : 0;
            discs += c != '.';
        }
    // Red (1) begins, so an even count means red to move; three discs give -1.
    game->player = player != 0 ? player : discs % 2 == 0 ? 1 : -1;
}

std::string Columns(Kandrel* game) {
    std::string out;
    for (int x = 0; x < 7; x++) {
        if (x > 0)
            out += ' ';
        std::string column;
        // Stops at the first empty cell, so a disc above a gap is not shown.
        for (int y = 0; y < 6 && game->field[x][y] != 0; y++)
            column += game->field[x][y] == 1 ? 'R' : 'B';
        out += column.empty() ? "." : column;
    }
    return out;
}

bool WaitForComputer() {
    long long until = ElapsedMilliseconds() + 60000;
    while (MoveDone.load(std::memory_order_acquire) != 0) {
        if (ElapsedMilliseconds() > until)
            return false;
        SleepMilliseconds(1);
    }
    return true;
}

bool ComputerBeforeFrame(std::unique_lock<std::mutex>& computer, bool held, bool done) {
    // Asking owns_lock first lets held frames follow one another: locking a unique_lock twice
    // throws.
    if (held && !computer.owns_lock())
        computer.lock();
    if (!held && computer.owns_lock())
        computer.unlock();
    // Asking for held and done together would wait for a worker that the lock keeps from
    // finishing.
    return !done || WaitForComputer();
}

int SpaceWaits() {
    return spaceWaits;
}

std::vector<std::string> SaidLanguages() {
    return saidLanguages;
}

std::vector<std::string> TakeSaid() {
    std::vector<std::string> lines;
    lines.swap(said);
    // Call SaidLanguages before TakeSaid, which empties both lists.
    saidLanguages.clear();
    return lines;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    // ScaleTest copies bitmap lines as four bytes a pixel, which relies on this depth.
    set_color_depth(32);
    SayLine = KeepLine; // no test speaks to the desktop
    FindCataloguesIn(KANDREL_CATALOGUES);
    WordsClock = WordsNow;
    int result = RUN_ALL_TESTS();
    WaitForComputer();
    DeleteTemp();
    DeleteParticles();
    return result;
}
// On Windows the library supplies the program's entry point, which calls this main.
END_OF_MAIN()
