// The turn flow as a table of input sequences, one frame's mouse_b, mouse_x
// and Space at a time, with the real worker thread for the computer's moves.
// Frames marked Held run while the test holds boardLock, so the computer
// cannot write its reply back yet: "while the computer thinks" is certain,
// however fast the search is.
#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <vector>

#include "Effects.h"
#include "GameTest.h"

namespace {

// What the computer may do during a frame.
enum Computer {
    Free, // runs as it likes
    Held, // cannot finish its move: the test holds the board's lock
    Done  // has finished before the frame starts
};

struct Frame {
    int b;      // mouse_b
    int x;      // mouse_x
    bool space; // key[KEY_SPACE]
    Computer computer;
};

std::vector<Frame> Press(int column, Computer c = Free) {
    return {{1, Middle(column), false, c}};
}
std::vector<Frame> Release(int column, Computer c = Free) {
    return {{0, Middle(column), false, c}};
}
std::vector<Frame> Click(int column, Computer c = Free) {
    return {{1, Middle(column), false, c}, {0, Middle(column), false, c}};
}
std::vector<Frame> ClickAt(int x) {
    return {{1, x, false, Free}, {0, x, false, Free}};
}
std::vector<Frame> Space(Computer c = Free) {
    return {{0, 0, true, c}};
}
std::vector<Frame> Idle(Computer c = Free) {
    return {{0, 0, false, c}};
}
std::vector<Frame> Frames(std::initializer_list<std::vector<Frame>> parts) {
    std::vector<Frame> all;
    for (const std::vector<Frame>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Full boards without a line of four; the win board has exactly one, blue's
// rising diagonal (3, 2) to (6, 5), which its top right disc completes.
// clang-format off
const char* const drawMinusTwo[6] = {
    "..BRBBB",
    "RRBBRRR",
    "RBRBRBB",
    "RRBBRRB",
    "BRRRBBR",
    "RBBBRBR",
};
const char* const drawMinusOne[6] = {
    ".RBRBBB",
    "RRBBRRR",
    "RBRBRBB",
    "RRBBRRB",
    "BRRRBBR",
    "RBBBRBR",
};
const char* const winMinusTwo[6] = {
    ".BRRBB.",
    "BRBRRBR",
    "RBBRBBR",
    "BRRBBRB",
    "BBRRRBB",
    "BRRBRRR",
};
const char* const winMinusOne[6] = {
    "RBRRBB.",
    "BRBRRBR",
    "RBBRBBR",
    "BRRBBRB",
    "BBRRRBB",
    "BRRBRRR",
};
const char* const fullDrawPicture[6] = {
    "BRBRBBB",
    "RRBBRRR",
    "RBRBRBB",
    "RRBBRRB",
    "BRRRBBR",
    "RBBBRBR",
};
const char* const fullWinPicture[6] = {
    "RBRRBBB",
    "BRBRRBR",
    "RBBRBBR",
    "BRRBBRB",
    "BBRRRBB",
    "BRRBRRR",
};
// clang-format on
const char* const fullDraw = "RBRRRB BRRBRR BRBRBB BRBBBR RBRRRB BBRBRB RRBBRB";
const char* const fullWin = "BBBRBR RBRBRB RRRBBR BRBRRR RRBBRB RBRBBB RBBRRB";

struct Flow {
    const char* name;
    const char* moves;          // the start: columns played from an empty board...
    const char* const* picture; // ...or a picture, with red to move on an even count
    int gameoverBefore;         // a finished game at the start, or 0
    std::vector<Frame> frames;  // one entry per frame
    const char* columns;        // the board afterwards, bottom-up per column
    int player;                 // side to move afterwards
    int gameover;               // gameover afterwards
    bool doneProof;             // doneProof afterwards
    int last;                   // last afterwards (it starts at 0)
    int bursts;                 // click bursts thrown out
    int spaceWaits;             // polls of the wait for Space to be let go
};

std::ostream& operator<<(std::ostream& out, const Flow& flow) {
    return out << flow.name;
}

const Flow flows[] = {
    {"ClickDropsRedAndComputerAnswers", "", nullptr, 0, Frames({Click(3), Idle(Done)}),
     ". . . R B . .", 1, 0, true, 3, 1, 0},
    {"ResultPendingUntilTheNextFrame", "", nullptr, 0, Click(2, Held), ". . R B . . .", 1, 0, false,
     2, 1, 0},
    {"ClickOnFullColumnOnlyBursts", "6 6 6 6 6 6", nullptr, 0, Click(6), ". . . . . . RBRBRB", 1, 0,
     true, 6, 1, 0},
    {"SpaceAfterFullColumnTakesItsTopDisc", "6 6 6 6 6 6", nullptr, 0, Frames({Click(6), Space()}),
     ". . . . . . RBRBR", -1, 0, true, 6, 1, 1},
    {"ClickWhileThinkingOnlyBursts", "", nullptr, 0,
     Frames({Click(1, Held), Click(5, Held), Idle(Done)}), ". R . B . . .", 1, 0, true, 1, 2, 0},
    {"PressedWhileThinkingReleasedAfterIsAClick", "0 6 0 6 1 6", nullptr, 0,
     Frames({Click(2, Held), Press(4, Held), Press(4, Done), Release(4)}), ". . . . . . .", 1, 0,
     true, 2, 2, 0},
    {"SpaceWhileThinkingIsIgnoredButWaitedFor", "", nullptr, 0,
     Frames({Click(1, Held), Space(Held), Idle(Done)}), ". R . B . . .", 1, 0, true, 1, 1, 1},
    {"ClickOnGameOverStartsNewGameAndDropsNothing", "0 6 1 6 2 5 3", nullptr, 1, Click(4),
     ". . . . . . .", 1, 0, true, 0, 1, 0},
    {"SpaceOnGameOverIsIgnored", "0 6 1 6 2 5 3", nullptr, 1, Space(), "R R R R . B BB", -1, 1,
     true, 0, 0, 0},
    {"SpaceAtTheStartDoesNothing", "", nullptr, 0, Space(), ". . . . . . .", 1, 0, true, 0, 0, 1},
    {"SpaceAfterClickTakesBackTheClickedColumn", "", nullptr, 0,
     Frames({Click(3), Idle(Done), Space()}), ". . . . B . .", -1, 0, true, 3, 1, 1},
    {"RedFourWinsAndComputerIsNotAsked", "0 6 1 6 2 5", nullptr, 0, Click(3), "R R R R . B BB", -1,
     1, true, 3, 1, 0},
    {"BlueFourFoundByTheResultCheck", "0 6 0 6 1 6", nullptr, 0, Frames({Click(2), Idle(Done)}),
     "RR R R . . . BBBB", 1, -1, true, 2, 1, 0},
    {"ClickWhileResultPendingChecksFirstAndDropsNothing", "0 6 0 6 1 6", nullptr, 0,
     Frames({Press(2), Release(2, Held), Press(4, Held), Release(4, Done)}), "RR R R . . . BBBB", 1,
     -1, true, 2, 2, 0},
    {"ComputerFillsTheBoardForADraw", nullptr, drawMinusTwo, 0, Frames({Click(1), Idle(Done)}),
     fullDraw, 1, 3, true, 1, 1, 0},
    {"ComputerFillsTheBoardWithAFourAndWins", nullptr, winMinusTwo, 0,
     Frames({Click(0), Idle(Done)}), fullWin, 1, -1, true, 0, 1, 0},
    {"HumanFillsTheBoardForADraw", nullptr, drawMinusOne, 0, Click(0), fullDraw, 1, 3, true, 0, 1,
     0},
    {"HumanFillsTheBoardWithAFourAndWins", nullptr, winMinusOne, 0, Click(6), fullWin, 1, -1, true,
     6, 1, 0},
    {"PointerLeftOfTheWindowPlaysColumn0", "", nullptr, 0, Frames({ClickAt(-100), Idle(Done)}),
     "R . . B . . .", 1, 0, true, 0, 1, 0},
    {"PointerRightOfTheWindowPlaysColumn6", "", nullptr, 0, Frames({ClickAt(900), Idle(Done)}),
     ". . . B . . R", 1, 0, true, 6, 1, 0},
};

class TurnFlowTable : public ShellTable<Flow> {};

TEST_P(TurnFlowTable, DoesWhatTheInputAsks) {
    const Flow& flow = GetParam();
    if (flow.moves)
        Play(game, flow.moves);
    else
        SetCells(game, flow.picture);
    gameover = flow.gameoverBefore;

    std::unique_lock<std::mutex> computer(boardLock, std::defer_lock);
    for (const Frame& frame : flow.frames) {
        ASSERT_TRUE(ComputerBeforeFrame(computer, frame.computer == Held, frame.computer == Done));
        mouse_b = frame.b;
        mouse_x = frame.x;
        mouse_y = 200;
        key[KEY_SPACE] = frame.space;
        TurnFlow(game, mouse, last);
    }
    ASSERT_TRUE(ComputerBeforeFrame(computer, false, true));

    EXPECT_EQ(Columns(game), flow.columns);
    EXPECT_EQ(game->player, flow.player);
    EXPECT_EQ(gameover, flow.gameover);
    EXPECT_EQ(doneProof, flow.doneProof);
    EXPECT_EQ(last, flow.last);
    EXPECT_EQ(PList.size(), 100u * flow.bursts);
    EXPECT_EQ(SpaceWaits(), flow.spaceWaits);
}

INSTANTIATE_TEST_SUITE_P(Game, TurnFlowTable, ::testing::ValuesIn(flows),
                         [](const ::testing::TestParamInfo<Flow>& info) {
                             return std::string(info.param.name);
                         });

// Proof by itself: a four is a win even on a full board; a board that has
// neither a four nor is full leaves gameover as it was.
struct ProofCase {
    const char* name;
    const char* moves;
    const char* const* picture;
    int result;
    int gameover;
};

const ProofCase proofCases[] = {
    {"EmptyBoardGoesOn", "", nullptr, 0, 0},
    {"RedRow", "0 6 1 6 2 5 3", nullptr, 1000, 1},
    {"BlueColumn", "0 6 1 6 2 6 0 6", nullptr, -1000, -1},
    {"FullBoardWithoutFourIsADraw", nullptr, fullDrawPicture, 3, 3},
    {"FourThatFillsTheBoardWins", nullptr, fullWinPicture, -1000, -1},
};

TEST(Proof, FindsTheEndOfTheGame) {
    for (const ProofCase& c : proofCases) {
        SCOPED_TRACE(c.name);
        ResetShell();
        Kandrel game;
        if (c.moves)
            Play(&game, c.moves);
        else
            SetCells(&game, c.picture);
        EXPECT_EQ(Proof(&game), c.result);
        EXPECT_EQ(gameover, c.gameover);
    }
}

// The computer's reply can land between the frame's result check and its
// take-back. Space then must not take back the reply that has just won: here
// blue completes row 1 on top of the column that red clicked last.
TEST(TakeBack, ChecksAPendingResultFirst) {
    ResetShell();
    Kandrel* game = new Kandrel;
    Play(game, "0 4 3 3 5 4 0 5");
    int mouse = 1;
    int last = 0;
    {
        std::lock_guard<std::mutex> computer(boardLock);
        for (int b : {1, 0}) {
            mouse_b = b;
            mouse_x = 2 * 80 + 40;
            TurnFlow(game, mouse, last);
        }
    }
    ASSERT_TRUE(WaitForComputer());
    ASSERT_FALSE(doneProof);
    ASSERT_EQ(Columns(game), "RR . RB RB BB RB .");

    key[KEY_SPACE] = 1;
    TakeBack(game, last);
    EXPECT_EQ(gameover, -1);
    EXPECT_TRUE(doneProof);
    EXPECT_EQ(Columns(game), "RR . RB RB BB RB .");
    EXPECT_EQ(SpaceWaits(), 0);
    delete game;
}

} // namespace
