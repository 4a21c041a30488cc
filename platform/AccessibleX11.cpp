// The game as a screen reader on a Linux desktop sees it, through ATK and the
// AT-SPI bridge (atk-bridge), with no toolkit: ATK needs what a toolkit
// normally gives it, so AtkUtil's root, toolkit name and event listeners are
// ours. Three objects: the application "Kandrel", its frame of the same name
// (an AtkWindow, ACTIVE while the window has the focus) and the board in it,
// FOCUSED while the frame is active. Orca speaks the description changes of
// the object that has its focus, so a line is said by making it the board's
// description (Orca 43 ignores name changes of a canvas and ATK's
// announcement signal). The board's locale (AT-SPI's Locale) is the language
// of its latest line: a description has no text attributes of its own to
// carry one. Neither Orca 43 nor 48 reads it (48 has the code to change its
// voice for a language switched off); it is there for the readers that do.
//
// One side thread owns GLib's main context and makes every GLib, ATK and
// D-Bus call; the game's thread only queues copies of its lines under a mutex
// and wakes it through a pipe. The side thread first asks the session bus
// whether accessibility is on (org.a11y.Status, as Orca sets it), without
// starting anything on the bus, and starts the bridge only then, or later
// when it is switched on. Allegro does not say when its window gets the
// focus, so the side thread watches the window's focus on an X connection of
// its own. Called by DesktopX11.cpp.
#include "AccessibleX11.h"

#include <X11/Xlib.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Language.h"
#include "Thread.h"

namespace {

const char* const gameName = "Kandrel";
// Orca 43 says each line whole, one after the other (it gives them to
// speech-dispatcher at MESSAGE priority, which never breaks off a line for
// the next), and stops speaking at the player's next key. The computer's
// reply follows the player's disc within a few tens of milliseconds, so lines
// that come this close together are said as one sentence.
const guint joinMilliseconds = 100;

// ---- What the game's thread shares with the side thread.

std::mutex handOver;
// A line said by the game and the language it is in.
struct Line {
    std::string text;
    std::string language;
};
std::deque<Line> waiting; // lines said by the game, not yet on the board
bool stopAsked = false;
bool bridgeRuns = false; // lines are worth keeping only while a bridge runs
int wakePipe[2] = {-1, -1};
ThreadHandle sideThread = nullptr;

// What the side thread is given at its start.
std::string displayName;
unsigned long gameWindow = 0;
std::string sessionBus;

// Wakes the side thread; a full pipe already will.
void Wake() {
    char byte = 1;
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;
}

// ---- Everything below runs on the side thread.

GMainLoop* loop = nullptr;
AtkObject* application = nullptr;
AtkObject* frame = nullptr;
AtkObject* board = nullptr;
bool active = false;       // the window has the focus
bool heeded = false;       // the bridge listens to our signals: focus is worth telling
std::string pending;       // lines joined while joinMilliseconds run
std::string pendingLocale; // the language of the latest of them, as a POSIX locale
std::string boardLocale;   // the language of the board's description
guint joinTimer = 0;
Display* focusDisplay = nullptr;
AtkRectangle extents = {0, 0, 0, 0}; // the window on the screen

// ---- The objects.

gint OneChild(AtkObject*) {
    return 1;
}

gint FirstChild(AtkObject*) {
    return 0;
}

AtkObject* ApplicationChild(AtkObject*, gint i) {
    return i == 0 ? ATK_OBJECT(g_object_ref(frame)) : nullptr;
}

AtkObject* FrameChild(AtkObject*, gint i) {
    return i == 0 ? ATK_OBJECT(g_object_ref(board)) : nullptr;
}

AtkStateSet* ShownStates() {
    AtkStateSet* set = atk_state_set_new();
    for (AtkStateType s :
         {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
        atk_state_set_add_state(set, s);
    return set;
}

AtkStateSet* FrameStates(AtkObject*) {
    AtkStateSet* set = ShownStates();
    if (active)
        atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    return set;
}

AtkStateSet* BoardStates(AtkObject*) {
    AtkStateSet* set = ShownStates();
    atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (active)
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    return set;
}

void FrameExtents(AtkComponent*, gint* x, gint* y, gint* width, gint* height, AtkCoordType) {
    *x = extents.x;
    *y = extents.y;
    *width = extents.width;
    *height = extents.height;
}

AtkLayer WindowLayer(AtkComponent*) {
    return ATK_LAYER_WINDOW;
}

void ApplicationClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = OneChild;
    object->ref_child = ApplicationChild;
}

void FrameClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = OneChild;
    object->ref_child = FrameChild;
    object->get_index_in_parent = FirstChild;
    object->ref_state_set = FrameStates;
}

const gchar* BoardLocale(AtkObject*) {
    return boardLocale.c_str();
}

void BoardClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_index_in_parent = FirstChild;
    object->ref_state_set = BoardStates;
    object->get_object_locale = BoardLocale;
}

void ComponentInit(gpointer iface, gpointer) {
    AtkComponentIface* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = FrameExtents;
    component->get_layer = WindowLayer;
}

// The window interface has only signals, "activate" among them.
void WindowInit(gpointer, gpointer) {}

GType ObjectType(const char* name, GClassInitFunc classInit) {
    return g_type_register_static_simple(ATK_TYPE_OBJECT, name, sizeof(AtkObjectClass), classInit,
                                         sizeof(AtkObject), nullptr, GTypeFlags(0));
}

AtkObject* MakeObject(GType type, AtkRole role, const char* name, AtkObject* parent) {
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_set_role(object, role);
    atk_object_set_name(object, name);
    // ATK tells no change of a description that was never set: set it once.
    atk_object_set_description(object, "");
    if (parent)
        atk_object_set_parent(object, parent);
    return object;
}

void MakeObjects() {
    GType frameType = ObjectType("KandrelFrame", FrameClassInit);
    const GInterfaceInfo component = {ComponentInit, nullptr, nullptr};
    const GInterfaceInfo window = {WindowInit, nullptr, nullptr};
    g_type_add_interface_static(frameType, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(frameType, ATK_TYPE_WINDOW, &window);
    application = MakeObject(ObjectType("KandrelApplication", ApplicationClassInit),
                             ATK_ROLE_APPLICATION, gameName, nullptr);
    frame = MakeObject(frameType, ATK_ROLE_FRAME, gameName, application);
    // TRANSLATORS: the board's name, which a screen reader says when the
    // game's window takes the focus, followed by its role ("canvas").
    const char* boardName = _("Kandrel board, 7 columns by 6 rows");
    board =
        MakeObject(ObjectType("KandrelBoard", BoardClassInit), ATK_ROLE_CANVAS, boardName, frame);
}

gboolean HeedFocus(gpointer);

// ---- AtkUtil, as a toolkit fills it in.

// Each listener the bridge added: its signal and emission hook.
std::map<guint, std::pair<guint, gulong>> listeners;
guint lastListener = 0;

// The bridge asks for "Toolkit:Type:signal" (e.g. "Gtk:AtkObject:state-change");
// the signal of that ATK type then calls `listener` on every emission.
guint AddListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        GType type = g_type_from_name(parts[1]);
        if (type && G_TYPE_IS_INTERFACE(type))
            g_type_default_interface_ref(type); // its signals exist from then on
        else if (type)
            g_type_class_ref(type);
        guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            gulong hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
            id = ++lastListener;
            listeners[id] = {signal, hook};
            // The focus is told by state changes, the last of the bridge's
            // listeners that it needs; the others come in the same batch.
            if (!heeded && std::strcmp(eventType, "Gtk:AtkObject:state-change") == 0)
                g_idle_add(HeedFocus, nullptr);
        }
    }
    g_strfreev(parts);
    return id;
}

void RemoveListener(guint id) {
    auto found = listeners.find(id);
    if (found == listeners.end())
        return;
    g_signal_remove_emission_hook(found->second.first, found->second.second);
    listeners.erase(found);
}

AtkObject* Root() {
    return application;
}

const gchar* ToolkitName() {
    return gameName;
}

const gchar* ToolkitVersion() {
    return "1.0";
}

void OverrideUtil() {
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddListener;
    util->remove_global_event_listener = RemoveListener;
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
}

// ---- Focus and lines.

// The order Orca follows: the window is activated, becomes active, and its
// board takes the focus; Orca then says the frame's name.
void SetActive(bool now) {
    if (now == active || !heeded)
        return;
    active = now;
    g_signal_emit_by_name(frame, now ? "activate" : "deactivate");
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, now);
    atk_object_notify_state_change(board, ATK_STATE_FOCUSED, now);
}

// A line equal to the board's description would change nothing and go
// unheard; a space at its end makes it new.
void Describe(const std::string& line) {
    std::string text = line;
    const char* now = atk_object_get_description(board);
    if (now && text == now)
        text += ' ';
    atk_object_set_description(board, text.c_str());
}

gboolean SayJoined(gpointer) {
    joinTimer = 0;
    // Set first: a reader that hears of the new description may ask for it.
    boardLocale = pendingLocale;
    Describe(pending);
    pending.clear();
    return G_SOURCE_REMOVE;
}

// Takes the lines the game has queued and joins them to the pending ones.
gboolean TakeLines(gint fd, GIOCondition, gpointer) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    std::deque<Line> lines;
    {
        std::lock_guard<std::mutex> lock(handOver);
        lines.swap(waiting);
        if (stopAsked)
            g_main_loop_quit(loop);
    }
    for (const Line& line : lines) {
        if (!pending.empty())
            pending += ' ';
        pending += line.text;
        pendingLocale = line.language;
    }
    if (!pending.empty() && frame && !joinTimer)
        joinTimer = g_timeout_add(joinMilliseconds, SayJoined, nullptr);
    return G_SOURCE_CONTINUE;
}

// Whether `inner` is `outer` or lies inside it.
bool Within(Window inner, Window outer) {
    while (inner != None && inner != outer) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(focusDisplay, inner, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        inner = parent == root ? None : parent;
    }
    return inner == outer;
}

// Focus lies with the game while the X server's input focus is its window or
// inside it, or, where the focus follows the pointer, while the pointer is
// over the window.
bool WindowHasFocus() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(focusDisplay, &focus, &revert);
    if (focus == PointerRoot) {
        Window root;
        int rootX, rootY, x, y;
        unsigned buttons;
        XQueryPointer(focusDisplay, DefaultRootWindow(focusDisplay), &root, &focus, &rootX, &rootY,
                      &x, &y, &buttons);
    }
    return focus != None && Within(focus, gameWindow);
}

// The bridge adds its listeners only once the accessibility registry has
// answered it, a moment after it started; the state of the focus is told
// from then on, or the screen reader would never hear that the game has it.
gboolean HeedFocus(gpointer) {
    heeded = true;
    if (focusDisplay)
        SetActive(WindowHasFocus());
    return G_SOURCE_REMOVE;
}

gboolean TakeXEvents(gint, GIOCondition, gpointer) {
    bool focusMoved = false;
    while (XPending(focusDisplay)) {
        XEvent event;
        XNextEvent(focusDisplay, &event);
        if (event.type == FocusIn || event.type == FocusOut) {
            focusMoved = true;
        } else if (event.type == ConfigureNotify) {
            extents.width = event.xconfigure.width;
            extents.height = event.xconfigure.height;
            // Only a window manager's own notice gives the place on the screen.
            if (event.xconfigure.send_event) {
                extents.x = event.xconfigure.x;
                extents.y = event.xconfigure.y;
            }
        }
    }
    if (focusMoved)
        SetActive(WindowHasFocus());
    return G_SOURCE_CONTINUE;
}

// A connection of our own: the library's is read by its input thread.
bool WatchFocus() {
    focusDisplay = XOpenDisplay(displayName.c_str());
    if (!focusDisplay)
        return false;
    XWindowAttributes shown;
    if (XGetWindowAttributes(focusDisplay, gameWindow, &shown)) {
        Window child;
        XTranslateCoordinates(focusDisplay, gameWindow, shown.root, 0, 0, &extents.x, &extents.y,
                              &child);
        extents.width = shown.width;
        extents.height = shown.height;
    }
    XSelectInput(focusDisplay, gameWindow, FocusChangeMask | StructureNotifyMask);
    g_unix_fd_add(ConnectionNumber(focusDisplay), G_IO_IN, TakeXEvents, nullptr);
    XFlush(focusDisplay);
    if (heeded)
        SetActive(WindowHasFocus());
    return true;
}

// ---- Starting the bridge.

void StartBridge() {
    if (frame)
        return;
    OverrideUtil();
    MakeObjects();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(handOver);
        bridgeRuns = true;
    }
    WatchFocus();
}

// Accessibility is on when the session says so, as Orca sets it when it
// starts (IsEnabled), or when a screen reader runs (ScreenReaderEnabled).
bool SwitchedOn(GVariant* properties) {
    gboolean enabled = FALSE, reader = FALSE;
    g_variant_lookup(properties, "IsEnabled", "b", &enabled);
    g_variant_lookup(properties, "ScreenReaderEnabled", "b", &reader);
    return enabled || reader;
}

void StatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer) {
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    if (std::strcmp(interface, "org.a11y.Status") == 0 && SwitchedOn(changed))
        StartBridge();
    g_variant_unref(changed);
}

// Asks the session bus's accessibility service (at-spi-bus-launcher) whether
// accessibility is on, and starts the bridge when it is or once it is
// switched on. Where the service does not run, nobody listens: it is not
// started for us (no auto-start), and nothing more happens.
GDBusConnection* WatchStatus() {
    GDBusConnection* session = g_dbus_connection_new_for_address_sync(
        sessionBus.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!session)
        return nullptr;
    g_dbus_connection_signal_subscribe(session, nullptr, "org.freedesktop.DBus.Properties",
                                       "PropertiesChanged", "/org/a11y/bus", "org.a11y.Status",
                                       G_DBUS_SIGNAL_FLAGS_NONE, StatusChanged, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
        g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    if (!reply) {
        g_object_unref(session);
        return nullptr;
    }
    GVariant* properties = g_variant_get_child_value(reply, 0);
    if (SwitchedOn(properties))
        StartBridge();
    g_variant_unref(properties);
    g_variant_unref(reply);
    return session;
}

// GLib and the bridge warn on standard error when a bus goes away or answers
// strangely; the game says nothing of a screen reader that is not there.
GLogWriterOutput Quiet(GLogLevelFlags, const GLogField*, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

unsigned RunSide(void*) {
    g_log_set_writer_func(Quiet, nullptr, nullptr);
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    loop = g_main_loop_new(context, FALSE);
    g_unix_fd_add(wakePipe[0], G_IO_IN, TakeLines, nullptr);
    GDBusConnection* session = nullptr;
    // An accessibility bus named outright needs no question to the session.
    if (!std::getenv("AT_SPI_BUS_ADDRESS"))
        session = WatchStatus();
    else
        StartBridge();
    bool stop;
    {
        std::lock_guard<std::mutex> lock(handOver);
        stop = stopAsked;
    }
    if (!stop && (session || frame))
        g_main_loop_run(loop);
    if (frame) {
        SetActive(false);
        atk_bridge_adaptor_cleanup();
    }
    if (focusDisplay)
        XCloseDisplay(focusDisplay);
    if (session) {
        g_dbus_connection_close_sync(session, nullptr, nullptr);
        g_object_unref(session);
    }
    g_main_loop_unref(loop);
    g_main_context_release(context);
    return 0;
}

// The session bus as libdbus and GLib find it, without starting one: the
// address the session names, or the user's bus where systemd keeps it.
std::string SessionBusAddress() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named)
        return named;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return "";
    std::string path = std::string(runtime) + "/bus";
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return "";
    return "unix:path=" + path;
}

// AT-SPI gives an object's locale POSIX-style (de_DE), the game its lines'
// languages as BCP 47 tags (de-DE).
std::string PosixLocale(const char* language) {
    std::string locale = language ? language : "";
    for (char& c : locale)
        if (c == '-')
            c = '_';
    return locale;
}

} // namespace

void AccessibleStart(const char* display, unsigned long window) {
    sessionBus = SessionBusAddress();
    const char* a11yBus = std::getenv("AT_SPI_BUS_ADDRESS");
    if (sessionBus.empty() && !(a11yBus && *a11yBus))
        return;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    displayName = display ? display : "";
    gameWindow = window;
    // The game's language until its first line, for a reader that asks at
    // once: ATK's own answer, the locale of LC_MESSAGES, need not be it.
    boardLocale = PosixLocale(MessagesLanguage().c_str());
    sideThread = StartThread(RunSide, nullptr);
    if (!sideThread) {
        close(wakePipe[0]);
        close(wakePipe[1]);
    }
}

void AccessibleSay(const char* line, const char* language) {
    {
        std::lock_guard<std::mutex> lock(handOver);
        if (!bridgeRuns)
            return;
        waiting.push_back({line, PosixLocale(language)});
    }
    Wake();
}

void AccessibleStop() {
    if (!sideThread)
        return;
    {
        std::lock_guard<std::mutex> lock(handOver);
        stopAsked = true;
    }
    Wake();
    WaitThread(sideThread);
    ReleaseThread(sideThread);
    sideThread = nullptr;
    close(wakePipe[0]);
    close(wakePipe[1]);
}
