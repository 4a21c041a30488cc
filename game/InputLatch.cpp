// The input latch: written by the library's input thread in its callbacks,
// taken by the frame on the main thread.
#include "InputLatch.h"

#include <allegro.h>

#include <atomic>
#include <cstdint>

namespace {

// One bit for each thing that can happen between two frames.
enum : unsigned {
    leftPress = 1,  // the left button went down
    allUp = 2,      // the last button held came up
    spacePress = 4, // Space went down
    escPress = 8,   // Esc went down
    leftArrow = 16, // Left went down
    rightArrow = 32,
    readPress = 64,   // B went down: the board is read out
    againPress = 128, // R went down: the latest line is said again
};

// What has happened and has not been taken yet.
std::atomic<unsigned> latched{0};
// Where the pointer was when the buttons last all came up: x in the high 16
// bits, y in the low 16. One word, so that x and y are always from the same
// moment.
std::atomic<uint32_t> releasedAt{0};
// What the first key that drops a disc since the last frame asks for: a
// column, dropAtCursor, or -1 for none.
std::atomic<int> dropKey{-1};
// The keys that are down now, as the callbacks have seen them, one bit for each
// of the library's key codes: held, a key repeats its press, and a repeat is no
// new press. By code, not by what the key does, so that of two keys that do the
// same (Enter and Down), the one let go does not make the other's repeats new.
std::atomic<uint64_t> keysDown[2];
static_assert(KEY_MAX <= 128, "every key code has its bit");

static_assert(std::atomic<unsigned>::is_always_lock_free, "the callbacks must not wait");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the callbacks must not wait");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the callbacks must not wait");
static_assert(std::atomic<int>::is_always_lock_free, "the callbacks must not wait");

const int upFlags = MOUSE_FLAG_LEFT_UP | MOUSE_FLAG_RIGHT_UP | MOUSE_FLAG_MIDDLE_UP;

uint32_t Pack(int x, int y) {
    return uint32_t(uint16_t(x)) << 16 | uint16_t(y);
}

// Release order: whoever takes the bit also sees what was stored before it (the position).
void Latch(unsigned bit) {
    latched.fetch_or(bit, std::memory_order_release);
}

bool Take(unsigned bit) {
    return (latched.fetch_and(~bit, std::memory_order_acquire) & bit) != 0;
}

unsigned KeyBit(int code) {
    switch (code) {
    case KEY_SPACE:
        return spacePress;
    case KEY_ESC:
        return escPress;
    case KEY_LEFT:
        return leftArrow;
    case KEY_RIGHT:
        return rightArrow;
    case KEY_B:
        return readPress;
    case KEY_R:
        return againPress;
    default:
        return 0;
    }
}

// The column a number key names (1 is the left column), dropAtCursor for the
// keys that drop where the cursor disc stands, -1 for any other key. The
// library numbers the digits of each row one after the other.
int DropOf(int code) {
    if (code >= KEY_1 && code <= KEY_7)
        return code - KEY_1;
    if (code >= KEY_1_PAD && code <= KEY_7_PAD)
        return code - KEY_1_PAD;
    if (code == KEY_DOWN || code == KEY_ENTER || code == KEY_ENTER_PAD)
        return dropAtCursor;
    return -1;
}

// Notes that the key went down or came up; true when it was down already (a
// press is then one of its repeats).
bool MarkKey(int code, bool down) {
    uint64_t bit = uint64_t(1) << (code % 64);
    std::atomic<uint64_t>& word = keysDown[code / 64];
    if (!down)
        return word.fetch_and(~bit, std::memory_order_relaxed) & bit;
    return word.fetch_or(bit, std::memory_order_relaxed) & bit;
}

// Only the first one counts until the frame takes it.
void LatchDrop(int drop) {
    int none = -1;
    dropKey.compare_exchange_strong(none, drop, std::memory_order_relaxed);
}

} // namespace

void LatchInput() {
    mouse_callback = LatchMouse;
    keyboard_lowlevel_callback = LatchKey;
}

void ForgetInput() {
    latched = 0;
    for (std::atomic<uint64_t>& word : keysDown)
        word = 0;
    dropKey = -1;
    releasedAt = 0;
}

// The library calls the two callbacks from the thread that reads the mouse and
// the keyboard: they must be quick and must not take a lock.
void LatchMouse(int flags) {
    if (flags & MOUSE_FLAG_LEFT_DOWN)
        Latch(leftPress);
    // A click counts once no button at all is down, so that is when its place is taken.
    if ((flags & upFlags) && mouse_b == 0) {
        releasedAt.store(Pack(mouse_x, mouse_y), std::memory_order_relaxed);
        Latch(allUp);
    }
}

void LatchKey(int scancode) {
    int code = scancode & 0x7F;
    bool released = scancode & 0x80;
    bool repeat = MarkKey(code, !released);
    if (released || repeat)
        return;
    if (unsigned bit = KeyBit(code))
        Latch(bit);
    else if (int drop = DropOf(code); drop >= 0)
        LatchDrop(drop);
}

bool TakeLeftPress() {
    return Take(leftPress);
}

bool TakeRelease(int* x, int* y) {
    if (!Take(allUp))
        return false;
    uint32_t at = releasedAt.load(std::memory_order_relaxed);
    *x = int16_t(at >> 16);
    *y = int16_t(at & 0xFFFF);
    return true;
}

bool TakeSpacePress() {
    return Take(spacePress);
}

bool TakeEscPress() {
    return Take(escPress);
}

bool TakeReadPress() {
    return Take(readPress);
}

bool TakeSayAgainPress() {
    return Take(againPress);
}

int TakeDropKey() {
    return dropKey.exchange(-1, std::memory_order_relaxed);
}

int TakeCursorStep() {
    unsigned taken = latched.fetch_and(~(leftArrow | rightArrow), std::memory_order_acquire);
    return (taken & rightArrow ? 1 : 0) - (taken & leftArrow ? 1 : 0);
}
