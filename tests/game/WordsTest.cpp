// What a player who cannot see the board hears. First the words alone: the
// scenes the turn flow tells one after another, or a key that does nothing,
// and the exact lines they give. Then the real turn flow, driven by keys as
// the library's input thread latches them, with the real worker thread: that
// it tells each step, the refusals and B, and says the computer's result.
// Every table runs in English and in German.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <sstream>
#include <tuple>
#include <vector>

#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"
#include "Language.h"
#include "Words.h"

namespace {

// A scene: the columns bottom up, as Columns writes them ("RB . ."), the side
// to move, whether the computer is thinking, and the result.
struct Told {
    // Seven entries split by spaces, with a dot for an empty column. The dot has to be there,
    // since a column left out would shift all the later ones to the left.
    const char* columns;
    // 1 for red and -1 for blue. With no result and the computer not thinking it is the human's
    // colour too, so -1 there is the state after a take-back, heard as "Your turn, with blue."
    int player;
    bool thinking;
    // Uses the values of gameover: 0 while the game goes on, 1 for red, -1 for blue, 3 for a draw.
    int result;
};

// Builds a scene from its picture. The braces zero the field, so only discs are written: "RB" as
// the fourth entry sets field[3][0] to 1 and field[3][1] to -1. Side, thinking flag and result are
// copied as given and not checked against the discs, which lets a case describe moments such as a
// reply that is on the board but still unchecked.
Scene SceneOf(const Told& told) {
    Scene scene = {{}, told.player, told.thinking, told.result};
    std::istringstream in(told.columns);
    std::string column;
    // Any letter other than R counts as blue. The inner loop is bounded by the string alone, so an
    // entry must not be taller than the board.
    for (int x = 0; x < columns && in >> column; x++)
        for (int y = 0; y < int(column.size()) && column != "."; y++)
            scene.field[x][y] = column[size_t(y)] == 'R' ? 1 : -1;
    return scene;
}

// What comes after the scenes: nothing, B, R, a key that does nothing, or an
// arrow that puts the cursor on the column (or pushes against the edge there).
enum Ask { Nothing, Read, Again, Thinking, Full, Over, Empty, Cursor, Edge };

// One case of the words alone. The lines are the differences between neighbouring scenes, so
// `from` matters as the state that the first entry of `scenes` is compared with; with no scenes,
// `ask` is answered about `from` itself.
struct WordsCase {
    // Becomes part of the test's name, so it has to be unique in its table and made of letters and
    // digits.
    const char* name;
    Told from;                // heard first, its own lines left out
    std::vector<Told> scenes; // told after it, one by one
    Ask ask;
    int column; // the full or empty column, or the cursor's, 0..6
    // What must be said, in this order and with nothing besides; an empty list demands silence. In
    // the English lines the result's German headline stands in square brackets, while the German
    // lines have the same words without them.
    std::vector<std::string> lines;
    std::vector<std::string> german; // the same lines in German
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WordsCase& c) {
    return out << c.name;
}

// Serves both as the usual starting scene and, after redFour, as the scene that must be heard as a
// new game.
const Told empty = {". . . . . . .", 1, false, 0};
// Four red discs against three blue: red has just moved, so the side to move is already blue
// although the game is over.
const Told redFour = {"R R R R . . BBB", -1, false, 1};
// A full board without a four, and the same board before its last disc: the
// top of column 1 (blue's) or of column 2 (red's).
const char* const fullDraw = "RBRRRB BRRBRR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
// Blue's disc on top of column 1 is left out, which leaves 41 discs. The same number is left
// below, where red's is missing; who fills the board therefore comes from the side to move in the
// case, not from the count.
const char* const drawButColumn1 = "RBRRR BRRBRR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
const char* const drawButColumn2 = "RBRRRB BRRBR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
// Starts with a space because it is appended to a finished sentence, as is the German one below.
const char* const resultLine = " Any column starts a new game.";
const char* const newGame = " Jede Spalte beginnt ein neues Spiel.";
const char* const draw = "Das Brett ist voll, und keiner hat vier in einer Linie.";

// Some cases pin down when a line may come. In ReplyWaitsForItsCheck blue's disc is on the board
// in the second scene, but the computer still counts as thinking, so three scenes give two lines
// and the reply is told with the third. DiscAndReplyTogetherRedFirst adds both discs in one scene
// and must still give two lines in the order of play, although blue's column comes first on the
// board. FiveInARow wants the whole length of the line, not just four, and a disc that completes
// two lines must have both named.
const WordsCase wordsCases[] = {
    {"RedIsSaidAtOnce",
     empty,
     {{". . . R . . .", -1, true, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1."},
     {"Rot in Spalte 4, Reihe 1."}},
    {"ReplyWithTheTurn",
     empty,
     {{". . . R . . .", -1, true, 0}, {". . . R B . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 5, row 1. Your turn."},
     {"Rot in Spalte 4, Reihe 1.", "Blau in Spalte 5, Reihe 1. Du bist dran."}},
    {"ReplyWaitsForItsCheck",
     empty,
     {{". . . R . . .", -1, true, 0},
      {". . . RB . . .", 1, true, 0},
      {". . . RB . . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 4, row 2. Your turn."},
     {"Rot in Spalte 4, Reihe 1.", "Blau in Spalte 4, Reihe 2. Du bist dran."}},
    {"DiscAndReplyTogetherRedFirst",
     empty,
     {{"B . . R . . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 1, row 1. Your turn."},
     {"Rot in Spalte 4, Reihe 1.", "Blau in Spalte 1, Reihe 1. Du bist dran."}},
    {"RedWinsInARow",
     {"R R R . . . BBB", 1, false, 0},
     {redFour},
     Nothing,
     0,
     {"Red in column 4, row 1.",
      std::string("[Rot gewinnt!] Red wins: four in row 1, columns 1 to 4.") + resultLine},
     {"Rot in Spalte 4, Reihe 1.",
      std::string("Rot gewinnt! Gewonnen mit vier in Reihe 1, Spalten 1 bis 4.") + newGame}},
    {"BlueWinsInAColumnWithItsReply",
     {"RR R . . . . BBB", 1, false, 0},
     {{"RR R . R . . BBB", -1, true, 0}, {"RR R . R . . BBBB", 1, false, -1}},
     Nothing,
     0,
     {"Red in column 4, row 1.",
      std::string("Blue in column 7, row 4. [Blau gewinnt!] Blue wins: four in column 7, rows 1 "
                  "to 4.") +
          resultLine},
     {"Rot in Spalte 4, Reihe 1.",
      std::string("Blau in Spalte 7, Reihe 4. Blau gewinnt! Gewonnen mit vier in Spalte 7, "
                  "Reihen 1 bis 4.") +
          newGame}},
    {"RedWinsOnARisingDiagonal",
     {"R BR BBR BBB . . .", 1, false, 0},
     {{"R BR BBR BBBR . . .", -1, false, 1}},
     Nothing,
     0,
     {"Red in column 4, row 4.",
      std::string("[Rot gewinnt!] Red wins: four on a diagonal from column 1, row 1 to column 4, "
                  "row 4.") +
          resultLine},
     {"Rot in Spalte 4, Reihe 4.",
      std::string("Rot gewinnt! Gewonnen mit vier auf einer Diagonale von Spalte 1, Reihe 1 bis "
                  "Spalte 4, Reihe 4.") +
          newGame}},
    {"OneDiscMakesARowAndAFallingDiagonal",
     {"RBBR RBR RR . . . BBB", 1, false, 0},
     {{"RBBR RBR RR R . . BBB", -1, false, 1}},
     Nothing,
     0,
     {"Red in column 4, row 1.",
      std::string("[Rot gewinnt!] Red wins: four in row 1, columns 1 to 4, and four on a "
                  "diagonal from column 1, row 4 to column 4, row 1.") +
          resultLine},
     {"Rot in Spalte 4, Reihe 1.",
      std::string("Rot gewinnt! Gewonnen mit vier in Reihe 1, Spalten 1 bis 4 und vier auf "
                  "einer Diagonale von Spalte 1, Reihe 4 bis Spalte 4, Reihe 1.") +
          newGame}},
    {"FiveInARow",
     {"R R . R R BB BB", 1, false, 0},
     {{"R R R R R BB BB", -1, false, 1}},
     Nothing,
     0,
     {"Red in column 3, row 1.",
      std::string("[Rot gewinnt!] Red wins: five in row 1, columns 1 to 5.") + resultLine},
     {"Rot in Spalte 3, Reihe 1.",
      std::string("Rot gewinnt! Gewonnen mit fünf in Reihe 1, Spalten 1 bis 5.") + newGame}},
    {"BlueFillsTheBoard",
     {drawButColumn1, -1, true, 0},
     {{fullDraw, 1, false, 3}},
     Nothing,
     0,
     {std::string("Blue in column 1, row 6. [Unentschieden!] A draw.") + resultLine},
     {std::string("Blau in Spalte 1, Reihe 6. Unentschieden! ") + draw + newGame}},
    {"RedFillsTheBoard",
     {drawButColumn2, 1, false, 0},
     {{fullDraw, -1, false, 3}},
     Nothing,
     0,
     {"Red in column 2, row 6.", std::string("[Unentschieden!] A draw.") + resultLine},
     {"Rot in Spalte 2, Reihe 6.", std::string("Unentschieden! ") + draw + newGame}},
    {"TakeBackHandsOverBlue",
     {". . . R B . .", 1, false, 0},
     {{". . . . B . .", -1, false, 0}},
     Nothing,
     0,
     {"Red taken back from column 4. Your turn, with blue."},
     {"Rot aus Spalte 4 zurückgenommen. Du bist dran, mit Blau."}},
    {"TakeBackHandsBackRed",
     {". . . . B . .", -1, false, 0},
     {{". . . . . . .", 1, false, 0}},
     Nothing,
     0,
     {"Blue taken back from column 5. Your turn, with red."},
     {"Blau aus Spalte 5 zurückgenommen. Du bist dran, mit Rot."}},
    {"ReplyToBlueAfterATakeBack",
     {". . . . B . .", -1, false, 0},
     {{". . . . BB . .", 1, true, 0}, {". . . R BB . .", -1, false, 0}},
     Nothing,
     0,
     {"Blue in column 5, row 2.", "Red in column 4, row 1. Your turn, with blue."},
     {"Blau in Spalte 5, Reihe 2.", "Rot in Spalte 4, Reihe 1. Du bist dran, mit Blau."}},
    {"NewGame",
     redFour,
     {empty},
     Nothing,
     0,
     {"New game. Your turn."},
     {"Neues Spiel. Du bist dran."}},
    {"TheSameSceneAgainSaysNothing", redFour, {redFour, redFour}, Nothing, 0, {}, {}},
    {"FullColumn",
     {". . . RBRBRB . . .", 1, false, 0},
     {},
     Full,
     3,
     {"Column 4 is full."},
     {"Spalte 4 ist voll."}},
    {"KeyWhileThinking",
     {". . . R . . .", -1, true, 0},
     {},
     Thinking,
     0,
     {"The computer is thinking."},
     {"Der Computer denkt nach."}},
    {"SpaceAfterAResult",
     redFour,
     {},
     Over,
     0,
     {"The game is over. Any column starts a new game."},
     {"Das Spiel ist aus. Jede Spalte beginnt ein neues Spiel."}},
    {"SpaceOnAnEmptyColumn",
     {". . . R B . .", 1, false, 0},
     {},
     Empty,
     2,
     {"Nothing to take back in column 3."},
     {"In Spalte 3 gibt es nichts zurückzunehmen."}},
    {"CursorOnAColumnWithDiscs",
     {". . . . RB . .", 1, false, 0},
     {},
     Cursor,
     4,
     {"Column 5: red, blue. 4 free."},
     {"Spalte 5: rot, blau. 4 frei."}},
    {"CursorOnAnEmptyColumn",
     {". . . . RB . .", 1, false, 0},
     {},
     Cursor,
     2,
     {"Column 3: empty."},
     {"Spalte 3: leer."}},
    {"CursorOnAFullColumn",
     {". . . RBRBRB . . .", -1, true, 0},
     {},
     Cursor,
     3,
     {"Column 4 is full."},
     {"Spalte 4 ist voll."}},
    {"CursorAtTheLeftEdge",
     empty,
     {},
     Edge,
     0,
     {"Column 1 is the left edge."},
     {"Spalte 1 ist der linke Rand."}},
    {"CursorAtTheRightEdge",
     empty,
     {},
     Edge,
     6,
     {"Column 7 is the right edge."},
     {"Spalte 7 ist der rechte Rand."}},
    {"SayTheResultAgain",
     {"R R R . . . BBB", 1, false, 0},
     {redFour},
     Again,
     0,
     {"Red in column 4, row 1.",
      std::string("[Rot gewinnt!] Red wins: four in row 1, columns 1 to 4.") + resultLine,
      std::string("Red in column 4, row 1. [Rot gewinnt!] Red wins: four in row 1, columns 1 "
                  "to 4.") +
          resultLine},
     {"Rot in Spalte 4, Reihe 1.",
      std::string("Rot gewinnt! Gewonnen mit vier in Reihe 1, Spalten 1 bis 4.") + newGame,
      std::string("Rot in Spalte 4, Reihe 1. Rot gewinnt! Gewonnen mit vier in Reihe 1, "
                  "Spalten 1 bis 4.") +
          newGame}},
    {"NothingToSayAgain",
     empty,
     {},
     Again,
     0,
     {"Nothing has been said yet."},
     {"Es wurde noch nichts gesagt."}},
    {"ReadABoardWithAFullColumn",
     {"R . . RBRBRB B . .", 1, false, 0},
     {},
     Read,
     0,
     {"Column 1: red. Column 2: empty. Column 3: empty. Column 4: red, blue, red, blue, red, "
      "blue. Column 5: blue. Column 6: empty. Column 7: empty. Your turn."},
     {"Spalte 1: rot. Spalte 2: leer. Spalte 3: leer. Spalte 4: rot, blau, rot, blau, rot, "
      "blau. Spalte 5: blau. Spalte 6: leer. Spalte 7: leer. Du bist dran."}},
    {"ReadWhileThinking",
     {". . . R . . .", -1, true, 0},
     {},
     Read,
     0,
     {"Column 1: empty. Column 2: empty. Column 3: empty. Column 4: red. Column 5: empty. "
      "Column 6: empty. Column 7: empty. The computer is thinking."},
     {"Spalte 1: leer. Spalte 2: leer. Spalte 3: leer. Spalte 4: rot. Spalte 5: leer. "
      "Spalte 6: leer. Spalte 7: leer. Der Computer denkt nach."}},
    {"ReadAfterAResult",
     redFour,
     {},
     Read,
     0,
     {std::string("Column 1: red. Column 2: red. Column 3: red. Column 4: red. Column 5: empty. "
                  "Column 6: empty. Column 7: blue, blue, blue. [Rot gewinnt!] Red wins: four in "
                  "row 1, columns 1 to 4.") +
      resultLine},
     {std::string("Spalte 1: rot. Spalte 2: rot. Spalte 3: rot. Spalte 4: rot. Spalte 5: leer. "
                  "Spalte 6: leer. Spalte 7: blau, blau, blau. Rot gewinnt! Gewonnen mit vier in "
                  "Reihe 1, Spalten 1 bis 4.") +
      newGame}},
};

// Each table runs in English and in German, from the build's own catalogue.
enum Language { English, German };

// English picks nothing and relies on the state that ResetShell leaves, so this has to come after
// the reset; called before it, the choice of German could be lost.
void Speak(Language language) {
    if (language == German)
        PickLanguageOf({"de"});
}

// The lines said, or that they are all in `language`.
std::vector<std::string> TakeSaidIn(Language language) {
    // A wrong tag is reported without ending the test, so the comparison of the lines still runs
    // and shows both faults at once.
    for (const std::string& tag : SaidLanguages())
        EXPECT_EQ(tag, language == German ? "de" : "en");
    return TakeSaid();
}

// Names a test by its case and language, for example NewGameInGerman. The suffix is needed because
// each case runs twice and GoogleTest refuses duplicate names. It works for any case type with a
// `name`, and the type is spelled out where a suite is instantiated.
template <class Case>
std::string NameIn(const ::testing::TestParamInfo<std::tuple<Case, Language>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == German ? "InGerman" : "InEnglish");
}

// The fixture for the words without a game: no board is played and no turn flow runs, since the
// scenes are handed over directly.
class WordsTable : public ::testing::TestWithParam<std::tuple<WordsCase, Language>> {
  protected:
    void SetUp() override {
        ResetShell();
        Speak(std::get<1>(GetParam()));
    }
    // The chosen language outlives the fixture, so it is reset here too; otherwise a test that
    // expects English could start in German.
    void TearDown() override { ResetShell(); }
};

// Tells the starting scene and throws its lines away, tells the other scenes, then asks the one
// question of the case. What is compared at the end is thus the lines of the scenes followed by
// the answer.
TEST_P(WordsTable, SayExactlyThis) {
    const WordsCase& c = std::get<0>(GetParam());
    Language language = std::get<1>(GetParam());
    HearGame(SceneOf(c.from));
    TakeSaid();
    PassMilliseconds(quickMilliseconds); // the start's lines are no part of the latest
    // No time passes between these scenes, so their lines all belong to the latest thing said.
    // SayTheResultAgain depends on it: the drop and the win are said as two lines, and the
    // repetition gives both as one.
    for (const Told& told : c.scenes)
        HearGame(SceneOf(told));
    switch (c.ask) {
    case Nothing:
        break;
    case Read:
        SayBoard();
        break;
    case Again:
        SayAgain();
        break;
    case Thinking:
        SayWhyNot(WhyNot::Thinking);
        break;
    case Full:
        SayWhyNot(WhyNot::Full, c.column);
        break;
    case Over:
        SayWhyNot(WhyNot::Over);
        break;
    case Empty:
        SayWhyNot(WhyNot::Empty, c.column);
        break;
    case Cursor:
    case Edge:
        // An arrow is only noted here. Its line is due once the arrows have been still for
        // quickMilliseconds, so without the pause and the question after it nothing would be said.
        HearCursor(c.column, c.ask == Edge);
        PassMilliseconds(quickMilliseconds);
        SayCursorWhenStill();
        break;
    }
    // Compares text, order and number of lines at once, so an extra line fails the case just as a
    // missing one does.
    EXPECT_EQ(TakeSaidIn(language), language == German ? c.german : c.lines);
}

// Combine pairs every case with both languages, so a new case needs its lines in both.
INSTANTIATE_TEST_SUITE_P(Words, WordsTable,
                         ::testing::Combine(::testing::ValuesIn(wordsCases),
                                            ::testing::Values(English, German)),
                         NameIn<WordsCase>);

// Arrows one after another on an empty board: how long after the one before
// each came, the column it put the cursor on and whether it pushed against
// the edge there. Then the arrows are still, and what was said is checked.
struct Arrow {
    // Milliseconds since the arrow before; 0 for the first one, which has none before it.
    long long after;
    int column;
    // The cursor did not move: the arrow pushed against the edge, and `column` is where it already
    // stood.
    bool atEdge;
};

struct ArrowsCase {
    const char* name;
    std::vector<Arrow> arrows;
    std::vector<std::string> lines;
    std::vector<std::string> german;
};

std::ostream& operator<<(std::ostream& out, const ArrowsCase& c) {
    return out << c.name;
}

// The longest gap that still belongs to a quick run. A pause of exactly quickMilliseconds already
// counts as still, so the two values test both sides of the limit.
const long long quick = quickMilliseconds - 1;

// In AQuickRunSaysWhereItStopped the last arrow comes two gaps after the first, yet column 5 must
// stay unsaid: the pause is measured from the latest arrow, not from the start of the run. The two
// edge cases differ only in time. Pushed within the run, the edge is not mentioned and the
// column's contents are told; pushed after a pause, those contents have been said already, so the
// edge is the news.
const ArrowsCase arrowsCases[] = {
    {"AQuickRunSaysWhereItStopped",
     {{0, 4, false}, {quick, 5, false}, {quick, 6, false}},
     {"Column 7: empty."},
     {"Spalte 7: leer."}},
    {"SlowArrowsSayEachColumn",
     {{0, 4, false}, {quickMilliseconds, 5, false}},
     {"Column 5: empty.", "Column 6: empty."},
     {"Spalte 5: leer.", "Spalte 6: leer."}},
    {"ARunThatEndsAtTheEdgeSaysTheColumn",
     {{0, 5, false}, {quick, 6, false}, {quick, 6, true}},
     {"Column 7: empty."},
     {"Spalte 7: leer."}},
    {"TheEdgeAfterAPause",
     {{0, 6, false}, {quickMilliseconds, 6, true}},
     {"Column 7: empty.", "Column 7 is the right edge."},
     {"Spalte 7: leer.", "Spalte 7 ist der rechte Rand."}},
};

// The same set-up as WordsTable, for cases that are about time instead of scenes.
class ArrowsTable : public ::testing::TestWithParam<std::tuple<ArrowsCase, Language>> {
  protected:
    void SetUp() override {
        ResetShell();
        Speak(std::get<1>(GetParam()));
    }
    void TearDown() override { ResetShell(); }
};

// Each frame asks whether the arrows are still: here after each arrow, and a
// frame's time after it.
TEST_P(ArrowsTable, SayOnlyWhereTheCursorStopped) {
    const ArrowsCase& c = std::get<0>(GetParam());
    Language language = std::get<1>(GetParam());
    // The clock moves only through PassMilliseconds, so the gaps are exact however slowly the test
    // runs.
    for (const Arrow& arrow : c.arrows) {
        PassMilliseconds(arrow.after);
        // Asked before the new arrow is noted, since that arrow replaces the column still waiting.
        // In SlowArrowsSayEachColumn this is what brings out "Column 5: empty." before the cursor
        // goes on to column 6.
        SayCursorWhenStill();
        HearCursor(arrow.column, arrow.atEdge);
        // No time has passed since the arrow, so this must stay silent; a line said at once would
        // show up as an extra one, as for column 5 in the quick run.
        SayCursorWhenStill();
    }
    // Lets the last arrow come to rest; without it the column where the run stopped would never be
    // told.
    PassMilliseconds(quickMilliseconds);
    SayCursorWhenStill();
    EXPECT_EQ(TakeSaidIn(language), language == German ? c.german : c.lines);
}

INSTANTIATE_TEST_SUITE_P(Words, ArrowsTable,
                         ::testing::Combine(::testing::ValuesIn(arrowsCases),
                                            ::testing::Values(English, German)),
                         NameIn<ArrowsCase>);

// The turn flow, one frame at a time: a key pressed and let go before the
// frame (0 for none), and what the computer may do meanwhile. A frame comes
// long enough after the one before for the lines to be said one by one,
// unless it is `quick`. The pointer stands over column 1.
enum Computer { Free, Held, Done };
// One step of a case: wait for or hold back the computer, let time pass, latch the key if there is
// one, run the turn flow once.
struct KeyFrame {
    // 0 still runs the frame. With Done it is the frame in which the computer's finished reply is
    // noticed and told.
    int key;
    Computer computer;
    // Left out in most entries, which gives the long pause. When true the frame comes 16
    // milliseconds after the one before, so arrows run together.
    bool quick = false;
};

// A whole game situation driven by keys. Besides the lines it checks the board and the bursts, so
// a key that is only meant to speak cannot also play unnoticed.
struct FlowCase {
    const char* name;
    // Columns count from 0 here, while keys and spoken lines count from 1: a 6 in this string is
    // the column of KEY_7 and of "Column 7".
    const char* moves; // the start: columns played from an empty board, red first
    // Set by hand after the moves, so a case that starts with a finished game has to give the
    // result that fits its board.
    int gameoverBefore;
    std::vector<KeyFrame> frames;
    std::vector<std::string> lines;
    std::vector<std::string> german;
    const char* columns; // the board afterwards, bottom-up per column
    // A key that chooses a column throws one even when the drop is refused:
    // KeysWhileTheComputerThinks has two, for KEY_2 and for the refused KEY_6, and none for Space.
    // Arrows and R throw none either.
    int bursts;          // bursts thrown out: B throws none
};

std::ostream& operator<<(std::ostream& out, const FlowCase& c) {
    return out << c.name;
}

// Blue's replies are written into the lines and boards, so these cases also depend on the move the
// search picks, such as column 5 after red's column 4. In KeysPlayTakeBackAndAreHeard Space
// removes red's disc from the column last played and leaves blue's, so the human goes on with
// blue. In ArrowsSayTheColumnTheyReach the cursor goes from column 2 through 3 and 4 to 5; the
// last two arrows are quick, so only column 5 is told. AnArrowThenADropSayBoth drops 16
// milliseconds after the arrow, and the waiting column must still be said before the disc.
const FlowCase flowCases[] = {
    {"KeysPlayTakeBackAndAreHeard",
     "",
     0,
     {{KEY_4, Free}, {0, Done}, {KEY_SPACE, Free}},
     {"Red in column 4, row 1.", "Blue in column 5, row 1. Your turn.",
      "Red taken back from column 4. Your turn, with blue."},
     {"Rot in Spalte 4, Reihe 1.", "Blau in Spalte 5, Reihe 1. Du bist dran.",
      "Rot aus Spalte 4 zurückgenommen. Du bist dran, mit Blau."},
     ". . . . B . .",
     1},
    {"TheComputersFourIsHeard",
     "0 6 0 6 1 6",
     0,
     {{KEY_3, Free}, {0, Done}},
     {"Red in column 3, row 1.",
      "Blue in column 7, row 4. [Blau gewinnt!] Blue wins: four in column 7, rows 1 to 4. Any "
      "column starts a new game."},
     {"Rot in Spalte 3, Reihe 1.",
      std::string("Blau in Spalte 7, Reihe 4. Blau gewinnt! Gewonnen mit vier in Spalte 7, "
                  "Reihen 1 bis 4.") +
          newGame},
     "RR R R . . . BBBB",
     1},
    {"KeysWhileTheComputerThinks",
     "",
     0,
     {{KEY_2, Held}, {KEY_6, Held}, {KEY_SPACE, Held}, {0, Done}},
     {"Red in column 2, row 1.", "The computer is thinking.", "The computer is thinking.",
      "Blue in column 4, row 1. Your turn."},
     {"Rot in Spalte 2, Reihe 1.", "Der Computer denkt nach.", "Der Computer denkt nach.",
      "Blau in Spalte 4, Reihe 1. Du bist dran."},
     ". R . B . . .",
     2},
    {"AFullColumn",
     "6 6 6 6 6 6",
     0,
     {{KEY_7, Free}},
     {"Column 7 is full."},
     {"Spalte 7 ist voll."},
     ". . . . . . RBRBRB",
     1},
    {"SpaceAfterAResultThenANewGame",
     "0 6 1 6 2 5 3",
     1,
     {{KEY_SPACE, Free}, {KEY_1_PAD, Free}},
     {"The game is over. Any column starts a new game.", "New game. Your turn."},
     {"Das Spiel ist aus. Jede Spalte beginnt ein neues Spiel.", "Neues Spiel. Du bist dran."},
     ". . . . . . .",
     1},
    {"SpaceOnAnEmptyColumn",
     "3",
     0,
     {{KEY_SPACE, Free}},
     {"Nothing to take back in column 1."},
     {"In Spalte 1 gibt es nichts zurückzunehmen."},
     ". . . R . . .",
     0},
    {"ArrowsSayTheColumnTheyReach",
     "4 4",
     0,
     {{KEY_LEFT, Free},
      {KEY_RIGHT, Free},
      {KEY_RIGHT, Free},
      {KEY_RIGHT, Free, true},
      {KEY_RIGHT, Free, true}},
     {"Column 1 is the left edge.", "Column 2: empty.", "Column 5: red, blue. 4 free."},
     {"Spalte 1 ist der linke Rand.", "Spalte 2: leer.", "Spalte 5: rot, blau. 4 frei."},
     ". . . . RB . .",
     0},
    {"AnArrowThenADropSayBoth",
     "",
     0,
     {{KEY_RIGHT, Free}, {KEY_ENTER, Held, true}, {0, Done}},
     {"Column 2: empty.", "Red in column 2, row 1.", "Blue in column 4, row 1. Your turn."},
     {"Spalte 2: leer.", "Rot in Spalte 2, Reihe 1.", "Blau in Spalte 4, Reihe 1. Du bist dran."},
     ". R . B . . .",
     1},
    {"RSaysTheLatestLineAgain",
     "6 6 6 6 6 6",
     0,
     {{KEY_7, Free}, {KEY_R, Free}},
     {"Column 7 is full.", "Column 7 is full."},
     {"Spalte 7 ist voll.", "Spalte 7 ist voll."},
     ". . . . . . RBRBRB",
     1},
    {"BReadsAndChangesNothing",
     "6 6 6 6 6 6 0 1",
     0,
     {{KEY_B, Free}},
     {"Column 1: red. Column 2: blue. Column 3: empty. Column 4: empty. Column 5: empty. "
      "Column 6: empty. Column 7: red, blue, red, blue, red, blue. Your turn."},
     {"Spalte 1: rot. Spalte 2: blau. Spalte 3: leer. Spalte 4: leer. Spalte 5: leer. "
      "Spalte 6: leer. Spalte 7: rot, blau, rot, blau, rot, blau. Du bist dran."},
     "R B . . . . RBRBRB",
     0},
};

// Takes the game, `mouse` and `last` from ShellTable and adds the language.
class FlowWords : public ShellTable<std::tuple<FlowCase, Language>> {
  protected:
    // The base class goes first, so that the language is chosen on a shell that is already set up.
    void SetUp() override {
        ShellTable::SetUp();
        Speak(std::get<1>(GetParam()));
    }
    // The base class finishes with its game first, then the reset takes back the language for the
    // tests that follow.
    void TearDown() override {
        ShellTable::TearDown();
        ResetShell();
    }
};

// Plays the start, hears and drops its lines, then runs the frames with the worker held back or
// waited for as each one asks. The computer's timing is fixed in this way only for Held and Done;
// a case whose lines depend on the reply therefore has a Done frame where it must be heard.
TEST_P(FlowWords, SaysEachStepAndWhyAKeyDoesNothing) {
    const FlowCase& c = std::get<0>(GetParam());
    Language language = std::get<1>(GetParam());
    // Places the discs without the turn flow, so none of these moves is told one by one.
    Play(game, c.moves);
    gameover = c.gameoverBefore;
    TurnFlow(game, mouse, last); // the start is heard, and left out
    TakeSaid();

    // Starts without the lock; ComputerBeforeFrame takes and releases it as the frames ask. As a
    // unique_lock it is also released when an ASSERT leaves the test early, so the worker is not
    // left waiting for the board.
    std::unique_lock<std::mutex> computer(boardLock, std::defer_lock);
    for (const KeyFrame& frame : c.frames) {
        // Comes before the key, so the frame meets the computer in the stated condition: still
        // unable to write its reply, or finished with it.
        ASSERT_TRUE(ComputerBeforeFrame(computer, frame.computer == Held, frame.computer == Done));
        PassMilliseconds(frame.quick ? 16 : quickMilliseconds);
        if (frame.key) {
            // Pressed and let go before the frame runs, the second call carrying the release bit
            // 0x80. The turn flow has to find the key in the latch, since by then it is up again.
            LatchKey(frame.key);
            LatchKey(frame.key | 0x80);
        }
        TurnFlow(game, mouse, last);
    }
    // Gives up the lock and waits for the worker, so that the board read below can no longer
    // change.
    ASSERT_TRUE(ComputerBeforeFrame(computer, false, true));
    // The pause also lets a cursor that moved in the last frame come to rest, which
    // ArrowsSayTheColumnTheyReach needs for its final line.
    PassMilliseconds(quickMilliseconds);
    TurnFlow(game, mouse, last); // a reply that came after the last frame is told
    EXPECT_EQ(TakeSaidIn(language), language == German ? c.german : c.lines);
    EXPECT_EQ(Columns(game), c.columns);
    // A burst is 100 particles. Nothing here updates or removes particles, so the list still holds
    // all that were thrown during the case.
    EXPECT_EQ(PList.size(), 100u * c.bursts);
}

INSTANTIATE_TEST_SUITE_P(Game, FlowWords,
                         ::testing::Combine(::testing::ValuesIn(flowCases),
                                            ::testing::Values(English, German)),
                         NameIn<FlowCase>);

} // namespace
