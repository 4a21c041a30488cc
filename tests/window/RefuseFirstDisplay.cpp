// Preloaded into the game (LD_PRELOAD), this makes the process's first
// XOpenDisplay fail, as an X server refuses a client while it resets after its
// last client left; every later one reaches the display as usual. The game's
// start-up then meets what a start against a resetting server meets, every time.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> refused{false};

} // namespace

Display* XOpenDisplay(const char* name) {
    if (!refused.exchange(true)) {
        errno = ECONNRESET;
        return nullptr;
    }
    using Open = Display* (*)(const char*);
    Open open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return open ? open(name) : nullptr;
}
