// The game shell: everything main does, cut into pieces that can be called
// one at a time. Drawing reads the game; the turn flow changes it.
#include "Shell.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "Clock.h"
#include "Desktop.h"
#include "Effects.h"
#include "Icon.h"
#include "InputLatch.h"

BITMAP* page[2] = {nullptr, nullptr};
int ipage = 0;
int scale = 1;
BITMAP* picture = nullptr;
int gameover = 0;
const char* text[3] = {"Blau gewinnt!", "Rot gewinnt!", "Unentscheiden!"};
bool doneProof = true;
KeyCursor keyCursor = {-1, {0, 0}};
bool memoryPages = false;
std::atomic<bool> closeRequested{false};

static void SleepOneMillisecond() {
    SleepMilliseconds(1);
}
void (*SpaceWaitStep)() = SleepOneMillisecond;

static void ShowOnScreen(BITMAP* shown) {
    if (memoryPages)
        blit(shown, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    else
        show_video_bitmap(shown);
}
void (*FlipPage)(BITMAP* shown) = ShowOnScreen;

FlipTimes flipTimes;

namespace {

const int cell = 80;       // a cell is 80 x 80 pixels
const int columns = 7;     // board width in cells
const int rows = 6;        // board height in cells
const int discRadius = 32; // a disc leaves 8 pixels of its cell free all round
const int cursorRadius = 16;
const double refreshPeriod = 1000.0 / 60; // ms; X11 cannot tell the real rate
// A flip that only shows a page takes well under a millisecond (X11; about
// 0.15 ms under Wine); one that waits for the refresh takes part of a refresh
// period, a few milliseconds even at 240 Hz.
const long long waitingFlipMs = 2;

// The game's own picture, whatever the size it is shown at.
const int pictureWidth = cell * columns;
const int pictureHeight = cell * rows;

// The refresh tick (ms) at which the last frame was shown.
double shownAt = 0;

int White() {
    return makecol(255, 255, 255);
}
int Red() {
    return makecol(255, 0, 0);
}
int Blue() {
    return makecol(0, 0, 255);
}
// Red for red's discs and red to move; blue for everything else that is not empty.
int SideColour(int side) {
    return side == 1 ? Red() : Blue();
}

// What a frame needs of the board, taken in one go under the lock, so that a
// frame shows the board wholly before or wholly after the computer's move.
struct BoardView {
    int field[columns][rows];
    int player;
};

BoardView ReadBoard(Kandrel* game) {
    BoardView view;
    std::lock_guard<std::mutex> hold(boardLock);
    std::copy(&game->field[0][0], &game->field[0][0] + columns * rows, &view.field[0][0]);
    view.player = game->player;
    return view;
}

// Columns first, then rows; neighbouring rectangles share no pixel, so inner
// lines come out two pixels wide and the border one.
void DrawGrid(BITMAP* dest) {
    for (int x = 0; x < columns; x++)
        rect(dest, cell * x, 0, cell * x + cell - 1, dest->h - 1, White());
    for (int y = 0; y < rows; y++)
        rect(dest, 0, cell * y, dest->w - 1, cell * y + cell - 1, White());
}

// Row 0 is the bottom row, so rows count up from the page's lower edge.
void DrawDiscs(BITMAP* dest, const BoardView& view) {
    for (int x = 0; x < columns; x++)
        for (int y = 0; y < rows; y++)
            if (view.field[x][y] != 0)
                circlefill(dest, cell * x + cell / 2, dest->h - cell * y - cell / 2, discRadius,
                           SideColour(view.field[x][y]));
}

// Washes the board out under the white overlay and puts the message's
// top-left corner at the centre of the page (left aligned, not centred).
void DrawResult(BITMAP* dest, BITMAP* temp) {
    set_trans_blender(0, 0, 0, 200);
    draw_trans_sprite(dest, temp, 0, 0);
    int colour = gameover == 1 ? Red() : Blue();
    textout_ex(dest, font, text[(gameover + 1) / 2], dest->w / 2, dest->h / 2, colour, -1);
}

void WaitUntil(double ms) {
    for (double left = ms - ElapsedMilliseconds(); left > 0; left = ms - ElapsedMilliseconds())
        SleepMilliseconds(left);
}

bool BoardIsFull(Kandrel* game) {
    for (int column = 0; column < columns; column++)
        if (game->NextHole(column) != -1)
            return false;
    return true;
}

// What the desktop was last told of the game (DesktopGameChanged).
struct ToldGame {
    int field[columns][rows];
    int player;
    bool thinking; // the computer's move is still to come
    int result;    // gameover
};
bool toldAny = false;
ToldGame told;

// Tells the desktop what the game looks like now, when that differs from what
// it was told last. Only while the board is the shell's: while the computer
// thinks, its worker may be writing into it, and its reply is told once in.
// No lock then: the worker has let go of the board, and the acquire load of
// MoveDone shows what it wrote (the tests hold the lock during a turn flow).
void TellGame(Kandrel* game) {
    if (MoveDone.load(std::memory_order_acquire) != 0)
        return;
    ToldGame now;
    std::copy(&game->field[0][0], &game->field[0][0] + columns * rows, &now.field[0][0]);
    now.player = game->player;
    now.thinking = !doneProof;
    now.result = gameover;
    bool same = toldAny && now.player == told.player && now.thinking == told.thinking &&
                now.result == told.result &&
                std::equal(&now.field[0][0], &now.field[0][0] + columns * rows, &told.field[0][0]);
    if (same)
        return;
    told = now;
    toldAny = true;
    DesktopGameChanged(now.field, now.player, now.thinking, now.result,
                       now.result != 0 ? text[(now.result + 1) / 2] : nullptr);
}

// The computer takes the board: both flags are set before the worker starts,
// so its clearing of MoveDone can never be followed by a late setting here.
void HandOver(Kandrel* game) {
    doneProof = false;
    TellGame(game); // the player's disc, before the board is the computer's
    MoveDone.store(1, std::memory_order_relaxed);
    Kandrel::DoAsync(game);
}

// A stop asked for by the system must not wait for a key that may never come up.
void WaitForSpaceRelease() {
    while (key[KEY_SPACE] && !DesktopStopRequested())
        SpaceWaitStep();
}

} // namespace

void DestroyPages() {
    ForgetShownPages();
    for (BITMAP*& p : page) {
        if (p)
            destroy_bitmap(p);
        p = nullptr;
    }
}

namespace {

// Two video pages where the driver has room for them; otherwise two memory
// pages that ShowPage copies to the screen. A single video page will not do:
// on X11 it is the visible screen itself, and frames would show half drawn.
bool MakePages() {
    page[0] = create_video_bitmap(SCREEN_W, SCREEN_H);
    page[1] = page[0] ? create_video_bitmap(SCREEN_W, SCREEN_H) : nullptr;
    memoryPages = page[1] == nullptr;
    if (memoryPages) {
        DestroyPages();
        page[0] = create_bitmap(SCREEN_W, SCREEN_H);
        page[1] = create_bitmap(SCREEN_W, SCREEN_H);
    }
    if (!page[0] || !page[1])
        return false;
    clear_bitmap(page[0]);
    clear_bitmap(page[1]);
    // The first frame draws into page 0, so page 1 is the one on screen.
    if (!memoryPages)
        show_video_bitmap(page[1]);
    return true;
}

// Writes every pixel of `from` twice in a row into `to`. Scale 2, the usual
// one, has a loop of its own, with 16-byte loads and stores where the
// machine has them: on a row in the cache, a ninth of the general loop's time.
typedef uint32_t FourPixels __attribute__((vector_size(16), aligned(4), may_alias));

void RepeatPixelsTwice(const uint32_t* from, int width, uint32_t* to) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        FourPixels four = *reinterpret_cast<const FourPixels*>(from + x);
        *reinterpret_cast<FourPixels*>(to + 2 * x) =
            __builtin_shufflevector(four, four, 0, 0, 1, 1);
        *reinterpret_cast<FourPixels*>(to + 2 * x + 4) =
            __builtin_shufflevector(four, four, 2, 2, 3, 3);
    }
    for (; x < width; x++)
        to[2 * x] = to[2 * x + 1] = from[x];
}

// Writes every pixel of `from` k times in a row into `to`.
void RepeatPixels(const uint32_t* from, int width, int k, uint32_t* to) {
    for (int x = 0; x < width; x++)
        for (int i = 0; i < k; i++)
            to[k * x + i] = from[x];
}

// The window of the picture's size times k. A virtual screen twice the
// window's height leaves room for two video pages.
bool OpenWindow(int k) {
    int w = pictureWidth * k;
    int h = pictureHeight * k;
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, 2 * h) == 0 ||
           set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0;
}

// At scale 1 the frame is drawn straight into its page, and there is no picture.
bool MakePicture() {
    if (scale == 1)
        return true;
    picture = create_bitmap(pictureWidth, pictureHeight);
    return picture != nullptr;
}

void DestroyPicture() {
    if (picture)
        destroy_bitmap(picture);
    picture = nullptr;
}

// Docks and task bars pick the size that fits them best.
void ShowIcon() {
    const int sizes[] = {32, 48, 64, 128};
    BITMAP* icons[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); i++)
        icons[i] = MakeIcon(sizes[i]);
    DesktopShowIcon(icons, int(std::size(icons)), IconClear());
    for (BITMAP* icon : icons)
        if (icon)
            destroy_bitmap(icon);
}

void CloseButton() {
    closeRequested = true;
}

unsigned DoNothing(void*) {
    return 0;
}

// The system's reason when it has no thread to give, or null when it has one.
// The library starts threads of its own and says nothing when it cannot.
const char* NoThreadReason() {
    ThreadHandle probe = StartThread(DoNothing, nullptr);
    if (!probe)
        return ThreadStartFailure();
    WaitThread(probe);
    ReleaseThread(probe);
    return nullptr;
}

// Tells the player why the game cannot start, with the library's own reason
// when it has one, or else the system's when it refuses a thread.
bool Fail(const char* why) {
    char reason[400] = "";
    if (allegro_error[0])
        std::snprintf(reason, sizeof reason, " (%s)", allegro_error);
    else if (const char* noThread = NoThreadReason())
        std::snprintf(reason, sizeof reason, " (cannot start a thread: %s)", noThread);
    char line[512];
    std::snprintf(line, sizeof line, "kandrel: cannot open the window: %s%s", why, reason);
    DesktopFailure(line);
    return false;
}

} // namespace

bool StartUp(BITMAP*& temp) {
    temp = nullptr;
    if (allegro_init() != 0) {
        const char* noDisplay = DesktopNoDisplay();
        return Fail(noDisplay ? noDisplay : "the graphics library cannot start");
    }
    if (install_keyboard() != 0)
        return Fail("no keyboard");
    if (install_mouse() < 0)
        return Fail("no mouse");
    LatchInput();
    if (install_timer() != 0)
        return Fail("no timer");
    set_color_depth(32);
    scale = DesktopScale(pictureWidth, pictureHeight);
    bool open = OpenWindow(scale);
    if (!open && scale > 1) {
        scale = 1; // the enlarged window is a nicety; the plain one will do
        open = OpenWindow(scale);
    }
    if (!open)
        return Fail("no 560 x 480 window in 32-bit colour");
    fieldWidth = pictureWidth;
    fieldHeight = pictureHeight;
    set_window_title("Kandrel");
    set_close_button_callback(CloseButton);
    DesktopWindowOpen();
    ShowIcon();
    if (!MakePages()) {
        DestroyPages();
        return Fail("out of memory for the pages");
    }
    if (!MakePicture()) {
        DestroyPages();
        return Fail("out of memory for the picture");
    }
    temp = create_bitmap(pictureWidth, pictureHeight);
    if (!temp) {
        DestroyPages();
        DestroyPicture();
        return Fail("out of memory for the overlay");
    }
    clear_to_color(temp, White());
    return true;
}

void ShutDown(Kandrel* game, BITMAP* temp) {
    DeleteTemp(); // the worker may still be writing into game
    delete game;
    DestroyPages();
    DestroyPicture();
    destroy_bitmap(temp);
    DeleteParticles();
}

double FrameTime(double now, double& oldtime) {
    double dt = (now - oldtime) / 1000;
    oldtime = now;
    if (dt > 0.25)
        dt = 0.25;
    return dt;
}

int FramesPerSecond(double dt) {
    // The clock counts whole milliseconds, so anything shorter is one of them.
    if (dt < 0.001)
        dt = 0.001;
    return (int)(1.0 / dt);
}

double RefreshTick(double now, double shown) {
    double due = shown + refreshPeriod;
    if (now < due)
        return due;
    return std::floor(now / refreshPeriod) * refreshPeriod;
}

void FlipTimes::Add(long long flipMs) {
    ms[next] = flipMs;
    next = (next + 1) % kept;
    count = std::min(count + 1, kept);
}

// The middle one, not the mean: a single flip held up by the system must not
// turn the pace around, nor a few quick ones when a frame comes just before
// the refresh.
bool FlipWaits(const FlipTimes& flips) {
    if (flips.count < FlipTimes::kept)
        return false;
    long long sorted[FlipTimes::kept];
    std::copy(flips.ms, flips.ms + FlipTimes::kept, sorted);
    std::nth_element(sorted, sorted + FlipTimes::kept / 2, sorted + FlipTimes::kept);
    return sorted[FlipTimes::kept / 2] >= waitingFlipMs;
}

void DrawFrame(BITMAP* dest, Kandrel* game, BITMAP* temp, double dt) {
    BoardView view = ReadBoard(game);
    clear_bitmap(dest);
    DrawGrid(dest);
    DrawDiscs(dest, view);
    if (gameover != 0)
        DrawResult(dest, temp);
    Particle::DrawAll(dest, dt);
    textprintf_ex(dest, font, 0, 0, White(), -1, "Fps: %d", FramesPerSecond(dt));
    Point cursor = CursorAt();
    circlefill(dest, cursor.x, cursor.y, cursorRadius, SideColour(view.player));
}

BITMAP* FrameBitmap() {
    return scale == 1 ? page[ipage] : picture;
}

namespace {

// What each page shows, in the picture's own pixels. From one frame to the
// next most of the picture stays the same (the grid, the discs); mostly the
// sparks, the "Fps" text and the cursor disc change. A row that its page
// already shows is left as it is, which spares most of the enlargement's
// writes into a page four or more times the picture's size.
struct ShownPage {
    const BITMAP* page = nullptr; // the page described; null: nothing known
    std::vector<uint32_t> pixels;
};
ShownPage shownPages[2];

} // namespace

void ForgetShownPages() {
    for (ShownPage& shown : shownPages)
        shown.page = nullptr;
}

void EnlargeFrame() {
    if (scale == 1)
        return;
    BITMAP* dest = page[ipage];
    const int width = picture->w;
    assert(dest->w == width * scale && dest->h == picture->h * scale);
    assert(bitmap_color_depth(dest) == 32 && bitmap_color_depth(picture) == 32);
    ShownPage& shown = shownPages[ipage];
    const size_t rowBytes = sizeof(uint32_t) * width;
    const bool known = shown.page == dest && shown.pixels.size() == size_t(width) * picture->h;
    if (!known) {
        shown.page = dest;
        shown.pixels.resize(size_t(width) * picture->h); // each row is copied in below
    }
    bmp_select(dest);
    for (int y = 0; y < picture->h; y++) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(picture->line[y]);
        uint32_t* was = &shown.pixels[size_t(y) * width];
        if (known && std::memcmp(from, was, rowBytes) == 0)
            continue;
        std::memcpy(was, from, rowBytes);
        // The X11 driver sends a line of the window's memory on to the X
        // server when the next line is selected: each line is written before.
        uint32_t* row = reinterpret_cast<uint32_t*>(bmp_write_line(dest, y * scale));
        if (scale == 2)
            RepeatPixelsTwice(from, width, row);
        else
            RepeatPixels(from, width, scale, row);
        for (int i = 1; i < scale; i++)
            std::memcpy(reinterpret_cast<void*>(bmp_write_line(dest, y * scale + i)), row,
                        rowBytes * scale);
    }
    bmp_unwrite_line(dest);
}

// The pace comes from one wait only. The X11 driver's flip (and Wine's) returns
// at once, so the wait for the next 60 Hz tick sets the pace; without it the
// game burns a core. DirectDraw's flip on Windows waits for the display's
// refresh, and a tick of ours before it would make frames wait twice and miss
// refreshes. Which kind of flip the game has is told by timing the flips, so
// that one rule serves every system; until nine are timed, the tick is kept.
void ShowPage() {
    if (!FlipWaits(flipTimes)) {
        shownAt = RefreshTick(ElapsedMilliseconds(), shownAt);
        WaitUntil(shownAt);
    }
    long long before = ElapsedMilliseconds();
    FlipPage(page[ipage]);
    flipTimes.Add(ElapsedMilliseconds() - before);
    ipage = 1 - ipage;
}

// A four wins even when its disc fills the board, so the score is asked first.
int Proof(Kandrel* game) {
    assert(MoveDone.load(std::memory_order_acquire) == 0); // only the shell may score its board
    int score = game->Rate();
    if (score == 1000 || score == -1000) {
        gameover = score > 0 ? 1 : -1;
        return score;
    }
    if (BoardIsFull(game)) {
        gameover = 3;
        return 3;
    }
    return score;
}

namespace {

// A place in the window's screen pixels, in the game's own.
Point InPicture(int x, int y) {
    return Point{x / scale, y / scale};
}

} // namespace

Point PointerAt() {
    return InPicture(mouse_x, mouse_y);
}

// The pointer can stand outside the window while a button is held.
int ColumnAt(int x) {
    return std::clamp(x / cell, 0, columns - 1);
}

// In the window's 560 x 480, whatever the size of the page drawn into.
Point CellCentre(int column, int row) {
    return Point{cell * column + cell / 2, cell * (rows - row) - cell / 2};
}

Point CursorAt() {
    Point pointer = PointerAt();
    bool moved = pointer.x != keyCursor.pointer.x || pointer.y != keyCursor.pointer.y;
    if (keyCursor.column < 0 || moved)
        return pointer;
    return CellCentre(keyCursor.column, rows - 1);
}

void StepCursor(int step) {
    int from = ColumnAt(CursorAt().x);
    keyCursor = KeyCursor{std::clamp(from + step, 0, columns - 1), PointerAt()};
}

// A click is the release: the left button seen down, then no button at all.
// A press latched since the last frame counts as seen down, so a tap that fell
// wholly between two frames is a click in this one. The latch holds where the
// buttons came up; without it (the tests drive mouse_b by hand) the pointer's
// place now serves.
bool DetectClick(int& mouse, Point& at) {
    bool pressed = TakeLeftPress();
    if ((mouse_b & 1) || pressed)
        mouse = 0;
    bool released = TakeRelease(&at.x, &at.y);
    if (mouse_b == 0 && mouse == 0) {
        mouse = 1;
        // The latch keeps the library's screen pixels.
        at = released ? InPicture(at.x, at.y) : PointerAt();
        return true;
    }
    return false;
}

namespace {

// The turn flow's rules for a disc into `column`, whichever input asked for
// it: a new game, a disc or nothing. *row is where the disc landed, or -1.
// False when the computer was thinking.
bool PlayDrop(Kandrel* game, int& last, int column, int* row) {
    if (MoveDone.load(std::memory_order_acquire) != 0)
        return false; // the board is the computer's; the drop is forgotten
    if (!doneProof) {
        // The computer's reply is in but not yet checked: it may have ended the
        // game, and then this drop must not put a disc on the finished board.
        CheckResult(game);
        if (gameover != 0)
            return true;
    }
    TellGame(game); // the computer's reply, when it came since, is told first
    if (gameover != 0) {
        gameover = 0;
        game->Clear();
        return true;
    }
    last = column;
    *row = game->Move(last);
    if (*row == -1)
        return true;
    Proof(game);
    if (gameover == 0)
        HandOver(game);
    return true;
}

} // namespace

bool DetectDrop(int& mouse, Drop& drop) {
    Point at;
    bool clicked = DetectClick(mouse, at);
    int key = TakeDropKey();
    if (clicked)
        drop = Drop{ColumnAt(at.x), false, at};
    else if (key == dropAtCursor)
        drop = Drop{ColumnAt(CursorAt().x), true, {}};
    else if (key >= 0)
        drop = Drop{key, true, {}};
    return clicked || key >= 0;
}

bool HandleDrop(Kandrel* game, int& last, const Drop& drop) {
    int row = -1;
    bool check = PlayDrop(game, last, drop.column, &row);
    Point at = drop.burstAtDisc ? CellCentre(drop.column, row >= 0 ? row : rows - 1) : drop.at;
    CreateParticles(100, at.x, at.y, 10.0, 0.1, 20.0, 0, 360, 0, 255, 0, 255, 0, 0);
    return check;
}

void CheckResult(Kandrel* game) {
    if (MoveDone.load(std::memory_order_acquire) == 0 && !doneProof) {
        doneProof = true;
        Proof(game);
    }
}

// While the computer thinks the board is not ours: Space is then ignored,
// but the wait for its release stays. A reply that came in within this frame
// is checked first, so Space cannot take back a disc that has already won.
// A tap since the last frame counts as Space seen down; its key is up
// already, so the wait ends at once. A tap that is not acted on is dropped.
void TakeBack(Kandrel* game, int last) {
    bool tapped = TakeSpacePress();
    if (!(key[KEY_SPACE] || tapped) || gameover != 0)
        return;
    bool thinking = MoveDone.load(std::memory_order_acquire) != 0;
    if (!thinking) {
        CheckResult(game);
        if (gameover != 0)
            return;
    }
    WaitForSpaceRelease();
    if (!thinking) {
        TellGame(game); // a reply that came within this frame, before it goes
        game->Undo(last);
    }
}

bool EscPressed() {
    bool tapped = TakeEscPress();
    return key[KEY_ESC] || tapped;
}

// The arrows come first, so that Enter in the same frame drops where they point.
void TurnFlow(Kandrel* game, int& mouse, int& last) {
    if (int step = TakeCursorStep())
        StepCursor(step);
    bool check = true;
    Drop drop;
    if (DetectDrop(mouse, drop))
        check = HandleDrop(game, last, drop);
    if (check)
        CheckResult(game);
    TakeBack(game, last);
    TellGame(game);
}
