// Two mistakes of the kind the game's screen-reader side could make, each run
// under the sanitizers' suppressions that the a11y tests use: the tests expect
// the sanitizer to report them (tests/a11y/CMakeLists.txt). Both happen with
// the libraries below the game's own code, as they are in the game, so that a
// rule which names a library and so hides the game's own faults shows here.
//   side_thread_faults race  lines handed to a GLib main loop's thread with
//                            no lock, as AccessibleSay and TakeLines would
//   side_thread_faults leak  ATK's global event listener kept by a function
//                            that forgets its split event name, as AddListener
//                            would
#include <atk/atk.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace {

// ---- The handover without its lock.

const char* const lastLine = "Your turn.";
std::deque<std::string> waiting;
GMainLoop* loop = nullptr;
int wakePipe[2] = {-1, -1};
// Only to order the two sides in time: relaxed, so that the sanitizer sees no
// synchronisation in it.
std::atomic<bool> taken{false};

gboolean TakeLines(gint fd, GIOCondition, gpointer) {
    char byte;
    while (read(fd, &byte, 1) > 0) {
    }
    std::deque<std::string> lines;
    lines.swap(waiting);
    taken.store(true, std::memory_order_relaxed);
    if (!lines.empty() && lines.back() == lastLine)
        g_main_loop_quit(loop);
    return G_SOURCE_CONTINUE;
}

void Wake() {
    char byte = 1;
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;
}

// The first line is handed over as the game does: queued, then the side thread
// woken, whose read of the pipe orders the two. The second is queued while the
// side thread may still be swapping: nothing orders that write with the swap.
int HandOverWithoutLock() {
    if (pipe2(wakePipe, O_NONBLOCK) != 0)
        return 1;
    loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(wakePipe[0], G_IO_IN, TakeLines, nullptr);
    std::thread side([] { g_main_loop_run(loop); });
    waiting.emplace_back("Red in column 4, row 1.");
    Wake();
    while (!taken.load(std::memory_order_relaxed))
        std::this_thread::yield();
    waiting.emplace_back(lastLine);
    Wake();
    side.join();
    g_main_loop_unref(loop);
    return 0;
}

// ---- The listener that leaks.

guint AddLeakyListener(GSignalEmissionHook, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    return g_strv_length(parts) == 3 ? 1 : 0;
}

// On a thread of its own, as the game's side thread: once it has ended, no
// stale copy of the pointer is left on a stack that the leak check reads.
int ListenWithLeak() {
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddLeakyListener;
    guint id = 0;
    std::thread side(
        [&id] { id = atk_add_global_event_listener(nullptr, "Gtk:AtkObject:state-change"); });
    side.join();
    g_type_class_unref(util);
    return id ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc == 2 ? argv[1] : "";
    if (std::strcmp(mode, "race") == 0)
        return HandOverWithoutLock();
    if (std::strcmp(mode, "leak") == 0)
        return ListenWithLeak();
    std::fprintf(stderr, "usage: side_thread_faults race|leak\n");
    return 2;
}
