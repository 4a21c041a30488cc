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
};

// What has happened and has not been taken yet.
std::atomic<unsigned> latched{0};
// Where the pointer was when the buttons last all came up: x in the high 16
// bits, y in the low 16. One word, so that x and y are always from the same
// moment.
std::atomic<uint32_t> releasedAt{0};
// The keys that are down now, as the callbacks have seen them (spacePress and
// escPress bits): held, a key repeats its press, and a repeat is no new press.
std::atomic<unsigned> keysDown{0};

static_assert(std::atomic<unsigned>::is_always_lock_free, "the callbacks must not wait");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the callbacks must not wait");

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
    default:
        return 0;
    }
}

} // namespace

void LatchInput() {
    mouse_callback = LatchMouse;
    keyboard_lowlevel_callback = LatchKey;
}

void ForgetInput() {
    latched = 0;
    keysDown = 0;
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
    unsigned bit = KeyBit(scancode & 0x7F);
    if (bit == 0)
        return;
    if (scancode & 0x80) {
        keysDown.fetch_and(~bit, std::memory_order_relaxed);
        return;
    }
    bool repeat = keysDown.fetch_or(bit, std::memory_order_relaxed) & bit;
    if (!repeat)
        Latch(bit);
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
