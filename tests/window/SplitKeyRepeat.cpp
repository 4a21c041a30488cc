// Preloaded into the game (LD_PRELOAD), this hands the library's X11 loop each
// repeat of a held key the way a busy X server and machine can: the server's
// own repeat comes as a release and a press of the same key at the same time,
// and here the loop is told of the release alone, the press only on its next
// read. The loop drops such a release only when the press is already among the
// events it reads; otherwise the held key is let go and pressed anew. Nothing
// changes for a program that asked the server for repeats as presses alone.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <vector>

namespace {

struct KeyEvent {
    int type;
    unsigned keycode;
    Time time;
};

// The first `limit` events of the queue, in order.
struct Queue {
    std::vector<KeyEvent> events;
    size_t limit;
};

// Called by Xlib for each queued event, under its lock: it keeps a copy and
// takes none.
Bool Note(Display*, XEvent* event, XPointer queue) {
    Queue* q = reinterpret_cast<Queue*>(queue);
    if (q->events.size() < q->limit)
        q->events.push_back({event->type, event->xkey.keycode, event->xkey.time});
    return False;
}

bool RepeatPair(const KeyEvent& release, const KeyEvent& press) {
    return release.type == KeyRelease && press.type == KeyPress &&
           release.keycode == press.keycode && release.time == press.time;
}

} // namespace

// The library's loop counts the events already queued and reads that many.
extern "C" int XEventsQueued(Display* display, int mode) {
    using Queued = int (*)(Display*, int);
    static Queued queued = reinterpret_cast<Queued>(dlsym(RTLD_NEXT, "XEventsQueued"));
    int count = queued(display, mode);
    if (mode != QueuedAlready || count < 2)
        return count;
    Queue queue = {{}, size_t(count)};
    XEvent none;
    XCheckIfEvent(display, &none, Note, reinterpret_cast<XPointer>(&queue));
    for (size_t i = 1; i < queue.events.size(); i++)
        if (RepeatPair(queue.events[i - 1], queue.events[i]))
            return int(i);
    return count;
}
