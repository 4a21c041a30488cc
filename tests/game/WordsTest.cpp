// What a player who cannot see the board hears. First the words alone: the
// scenes the turn flow tells one after another, or a key that does nothing,
// and the exact lines they give. Then the real turn flow, driven by keys as
// the library's input thread latches them, with the real worker thread: that
// it tells each step, the refusals and B, and says the computer's result.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <sstream>
#include <vector>

#include "Effects.h"
#include "GameTest.h"
#include "InputLatch.h"
#include "Words.h"

namespace {

// A scene: the columns bottom up, as Columns writes them ("RB . ."), the side
// to move, whether the computer is thinking, and the result.
struct Told {
    const char* columns;
    int player;
    bool thinking;
    int result;
};

Scene SceneOf(const Told& told) {
    Scene scene = {{}, told.player, told.thinking, told.result};
    std::istringstream in(told.columns);
    std::string column;
    for (int x = 0; x < columns && in >> column; x++)
        for (int y = 0; y < int(column.size()) && column != "."; y++)
            scene.field[x][y] = column[size_t(y)] == 'R' ? 1 : -1;
    return scene;
}

// What comes after the scenes: nothing, B, or a key that does nothing.
enum Ask { Nothing, Read, Thinking, Full, Over };

struct WordsCase {
    const char* name;
    Told from;                // heard first, its own lines left out
    std::vector<Told> scenes; // told after it, one by one
    Ask ask;
    int column; // the full column, 0..6
    std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& out, const WordsCase& c) {
    return out << c.name;
}

const Told empty = {". . . . . . .", 1, false, 0};
const Told redFour = {"R R R R . . BBB", -1, false, 1};
// A full board without a four, and the same board before its last disc: the
// top of column 1 (blue's) or of column 2 (red's).
const char* const fullDraw = "RBRRRB BRRBRR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
const char* const drawButColumn1 = "RBRRR BRRBRR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
const char* const drawButColumn2 = "RBRRRB BRRBR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
const char* const resultLine = " Any column starts a new game.";

const WordsCase wordsCases[] = {
    {"RedIsSaidAtOnce",
     empty,
     {{". . . R . . .", -1, true, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1."}},
    {"ReplyWithTheTurn",
     empty,
     {{". . . R . . .", -1, true, 0}, {". . . R B . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 5, row 1. Your turn."}},
    {"ReplyWaitsForItsCheck",
     empty,
     {{". . . R . . .", -1, true, 0},
      {". . . RB . . .", 1, true, 0},
      {". . . RB . . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 4, row 2. Your turn."}},
    {"DiscAndReplyTogetherRedFirst",
     empty,
     {{"B . . R . . .", 1, false, 0}},
     Nothing,
     0,
     {"Red in column 4, row 1.", "Blue in column 1, row 1. Your turn."}},
    {"RedWins",
     {"R R R . . . BBB", 1, false, 0},
     {redFour},
     Nothing,
     0,
     {"Red in column 4, row 1.", std::string("[Rot gewinnt!] Red wins.") + resultLine}},
    {"BlueWinsWithItsReply",
     {"RR R . . . . BBB", 1, false, 0},
     {{"RR R . R . . BBB", -1, true, 0}, {"RR R . R . . BBBB", 1, false, -1}},
     Nothing,
     0,
     {"Red in column 4, row 1.",
      std::string("Blue in column 7, row 4. [Blau gewinnt!] Blue wins.") + resultLine}},
    {"BlueFillsTheBoard",
     {drawButColumn1, -1, true, 0},
     {{fullDraw, 1, false, 3}},
     Nothing,
     0,
     {std::string("Blue in column 1, row 6. [Unentschieden!] A draw.") + resultLine}},
    {"RedFillsTheBoard",
     {drawButColumn2, 1, false, 0},
     {{fullDraw, -1, false, 3}},
     Nothing,
     0,
     {"Red in column 2, row 6.", std::string("[Unentschieden!] A draw.") + resultLine}},
    {"TakeBack",
     {". . . R B . .", 1, false, 0},
     {{". . . . B . .", -1, false, 0}},
     Nothing,
     0,
     {"Red taken back from column 4."}},
    {"ReplyToBlueAfterATakeBack",
     {". . . . B . .", -1, false, 0},
     {{". . . . BB . .", 1, true, 0}, {". . . R BB . .", -1, false, 0}},
     Nothing,
     0,
     {"Blue in column 5, row 2.", "Red in column 4, row 1. Your turn, with blue."}},
    {"NewGame", redFour, {empty}, Nothing, 0, {"New game. Your turn."}},
    {"TheSameSceneAgainSaysNothing", redFour, {redFour, redFour}, Nothing, 0, {}},
    {"FullColumn", {". . . RBRBRB . . .", 1, false, 0}, {}, Full, 3, {"Column 4 is full."}},
    {"KeyWhileThinking",
     {". . . R . . .", -1, true, 0},
     {},
     Thinking,
     0,
     {"The computer is thinking."}},
    {"SpaceAfterAResult",
     redFour,
     {},
     Over,
     0,
     {"The game is over. Any column starts a new game."}},
    {"ReadABoardWithAFullColumn",
     {"R . . RBRBRB B . .", 1, false, 0},
     {},
     Read,
     0,
     {"Column 1: red. Column 2: empty. Column 3: empty. Column 4: red, blue, red, blue, red, "
      "blue. Column 5: blue. Column 6: empty. Column 7: empty. Your turn."}},
    {"ReadWhileThinking",
     {". . . R . . .", -1, true, 0},
     {},
     Read,
     0,
     {"Column 1: empty. Column 2: empty. Column 3: empty. Column 4: red. Column 5: empty. "
      "Column 6: empty. Column 7: empty. The computer is thinking."}},
    {"ReadAfterAResult",
     redFour,
     {},
     Read,
     0,
     {std::string("Column 1: red. Column 2: red. Column 3: red. Column 4: red. Column 5: empty. "
                  "Column 6: empty. Column 7: blue, blue, blue. [Rot gewinnt!] Red wins.") +
      resultLine}},
};

class WordsTable : public ::testing::TestWithParam<WordsCase> {
  protected:
    void SetUp() override { ResetShell(); }
};

TEST_P(WordsTable, SayExactlyThis) {
    const WordsCase& c = GetParam();
    HearGame(SceneOf(c.from));
    TakeSaid();
    for (const Told& told : c.scenes)
        HearGame(SceneOf(told));
    switch (c.ask) {
    case Nothing:
        break;
    case Read:
        SayBoard();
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
    }
    EXPECT_EQ(TakeSaid(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Words, WordsTable, ::testing::ValuesIn(wordsCases),
                         [](const ::testing::TestParamInfo<WordsCase>& info) {
                             return std::string(info.param.name);
                         });

// The turn flow, one frame at a time: a key pressed and let go before the
// frame (0 for none), and what the computer may do meanwhile.
enum Computer { Free, Held, Done };
struct KeyFrame {
    int key;
    Computer computer;
};

struct FlowCase {
    const char* name;
    const char* moves; // the start: columns played from an empty board, red first
    int gameoverBefore;
    std::vector<KeyFrame> frames;
    std::vector<std::string> lines;
    const char* columns; // the board afterwards, bottom-up per column
    int bursts;          // bursts thrown out: B throws none
};

std::ostream& operator<<(std::ostream& out, const FlowCase& c) {
    return out << c.name;
}

const FlowCase flowCases[] = {
    {"KeysPlayTakeBackAndAreHeard",
     "",
     0,
     {{KEY_4, Free}, {0, Done}, {KEY_SPACE, Free}},
     {"Red in column 4, row 1.", "Blue in column 5, row 1. Your turn.",
      "Red taken back from column 4."},
     ". . . . B . .",
     1},
    {"TheComputersFourIsHeard",
     "0 6 0 6 1 6",
     0,
     {{KEY_3, Free}, {0, Done}},
     {"Red in column 3, row 1.",
      "Blue in column 7, row 4. [Blau gewinnt!] Blue wins. Any column starts a new game."},
     "RR R R . . . BBBB",
     1},
    {"KeysWhileTheComputerThinks",
     "",
     0,
     {{KEY_2, Held}, {KEY_6, Held}, {KEY_SPACE, Held}, {0, Done}},
     {"Red in column 2, row 1.", "The computer is thinking.", "The computer is thinking.",
      "Blue in column 4, row 1. Your turn."},
     ". R . B . . .",
     2},
    {"AFullColumn",
     "6 6 6 6 6 6",
     0,
     {{KEY_7, Free}},
     {"Column 7 is full."},
     ". . . . . . RBRBRB",
     1},
    {"SpaceAfterAResultThenANewGame",
     "0 6 1 6 2 5 3",
     1,
     {{KEY_SPACE, Free}, {KEY_1_PAD, Free}},
     {"The game is over. Any column starts a new game.", "New game. Your turn."},
     ". . . . . . .",
     1},
    {"BReadsAndChangesNothing",
     "6 6 6 6 6 6 0 1",
     0,
     {{KEY_B, Free}},
     {"Column 1: red. Column 2: blue. Column 3: empty. Column 4: empty. Column 5: empty. "
      "Column 6: empty. Column 7: red, blue, red, blue, red, blue. Your turn."},
     "R B . . . . RBRBRB",
     0},
};

class FlowWords : public ShellTable<FlowCase> {};

TEST_P(FlowWords, SaysEachStepAndWhyAKeyDoesNothing) {
    const FlowCase& c = GetParam();
    Play(game, c.moves);
    gameover = c.gameoverBefore;
    TurnFlow(game, mouse, last); // the start is heard, and left out
    TakeSaid();

    std::unique_lock<std::mutex> computer(boardLock, std::defer_lock);
    for (const KeyFrame& frame : c.frames) {
        ASSERT_TRUE(ComputerBeforeFrame(computer, frame.computer == Held, frame.computer == Done));
        if (frame.key) {
            LatchKey(frame.key);
            LatchKey(frame.key | 0x80);
        }
        TurnFlow(game, mouse, last);
    }
    ASSERT_TRUE(ComputerBeforeFrame(computer, false, true));
    TurnFlow(game, mouse, last); // a reply that came after the last frame is told
    EXPECT_EQ(TakeSaid(), c.lines);
    EXPECT_EQ(Columns(game), c.columns);
    EXPECT_EQ(PList.size(), 100u * c.bursts);
}

INSTANTIATE_TEST_SUITE_P(Game, FlowWords, ::testing::ValuesIn(flowCases),
                         [](const ::testing::TestParamInfo<FlowCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
