// Where no screen reader listens, the game starts, plays and ends as it always
// did, and says nothing: with no session bus at all, with a session bus that
// runs no accessibility service, and with the service running but
// accessibility switched off. Each case runs the real game on an Xvfb of its
// own, plays a move, ends it with Esc and reads its standard error.
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Xlib's macros (None, Bool) must come after GoogleTest's headers.
#include <X11/Xlib.h>

#include "GameWindow.h"
#include "Play.h"

namespace {

// Generous: the sanitizer builds start the game several times slower.
const double startSeconds = 20;

// What listens on the desktop the game starts on.
enum class Desk { NoSessionBus, NoAccessibilityService, AccessibilityOff };

const char* Describe(Desk d) {
    switch (d) {
    case Desk::NoSessionBus:
        return "no session bus";
    case Desk::NoAccessibilityService:
        return "a session bus without the accessibility service";
    case Desk::AccessibilityOff:
        return "the accessibility service with accessibility off";
    }
    return "?";
}

// Sets or clears one variable of the environment the game inherits, and puts
// it back as it was when the case ends.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = getenv(name);
        had = old != nullptr;
        saved = old ? old : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

  private:
    std::string name, saved;
    bool had;
};

// The output of a shell command, or empty when it fails.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

// A D-Bus session bus of the case's own, and on it, when asked for, the
// accessibility service with accessibility off (settings in memory, where
// toolkit-accessibility is false). Both are ended with the case.
class SessionBus {
  public:
    bool Start(bool withService, std::string* why) {
        std::string out = Output("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        size_t newline = out.find('\n');
        if (newline == std::string::npos) {
            *why = "dbus-daemon did not start";
            return false;
        }
        address = out.substr(0, newline);
        daemon = atoi(out.c_str() + newline + 1);
        if (!withService)
            return true;
        service = fork();
        if (service == 0) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            setenv("GSETTINGS_BACKEND", "memory", 1);
            execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; i++) {
            if (OwnerOf("org.a11y.Bus"))
                return true;
            usleep(50000);
        }
        *why = "at-spi-bus-launcher did not come up within 10 s";
        return false;
    }
    // Whether a program on the bus holds `name`, asked without starting it.
    bool OwnerOf(const std::string& name) const {
        return Output("DBUS_SESSION_BUS_ADDRESS='" + address +
                      "' dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                      "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" +
                      name)
                   .find("boolean true") != std::string::npos;
    }
    // The service starts the accessibility bus, as a process of its own, only
    // when a program asks for its address: a bridge that starts asks.
    bool ServiceStartedItsBus() const {
        std::string tasks = "/proc/" + std::to_string(service) + "/task";
        DIR* dir = opendir(tasks.c_str());
        bool started = false;
        while (dir && !started) {
            dirent* task = readdir(dir);
            if (!task)
                break;
            std::ifstream children(tasks + "/" + task->d_name + "/children");
            pid_t child;
            started = bool(children >> child);
        }
        if (dir)
            closedir(dir);
        return started;
    }
    ~SessionBus() {
        for (pid_t pid : {service, daemon})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }
    std::string address;

  private:
    pid_t daemon = -1;
    pid_t service = -1;
};

// libdbus and GLib, asked for a session bus where none is named, start one of
// their own through dbus-launch and leave it running ("autolaunch"); it marks
// the display with this selection.
bool AutolaunchedBus(const std::string& displayName) {
    std::ifstream idFile("/etc/machine-id");
    std::string machine;
    if (!(idFile >> machine))
        return false;
    const passwd* user = getpwuid(getuid());
    if (!user)
        return false;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    std::string name = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine;
    Atom selection = XInternAtom(display, name.c_str(), True);
    bool owned = selection != None && XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

// Names each case in the test's output.
void PrintTo(Desk d, std::ostream* os) {
    *os << Describe(d);
}

class NoListener : public ::testing::TestWithParam<Desk> {};

TEST_P(NoListener, TheGamePlaysAndEndsAsAlwaysAndSaysNothing) {
    Desk desk = GetParam();
    SCOPED_TRACE(Describe(desk));
    std::string why;
    SessionBus bus;
    if (desk != Desk::NoSessionBus) {
        ASSERT_TRUE(bus.Start(desk == Desk::AccessibilityOff, &why)) << why;
    }
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS",
                      desk == Desk::NoSessionBus ? nullptr : bus.address.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr); // no user's bus beside it
    ScopedEnv a11y("AT_SPI_BUS_ADDRESS", nullptr);

    GameWindow w;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    ASSERT_TRUE(w.OpenGame(KANDREL_PATH, startSeconds, &why)) << why;
    ASSERT_TRUE(AlignPointer(w)) << "the cursor disc does not follow the pointer";
    Seen after;
    ASSERT_TRUE(PlayColumn(w, 3, startSeconds, &after, &why)) << why;
    EXPECT_EQ(after.board.cell[3][0], Cell::Red);
    w.TapKey(XK_Escape);
    int status = 0;
    ASSERT_TRUE(w.WaitForExit(10, &status)) << "Esc did not end the game";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(w.GameStderr(), "");
    if (desk == Desk::NoSessionBus) {
        EXPECT_FALSE(AutolaunchedBus(w.DisplayName())) << "the game started a session bus";
    }
    if (desk == Desk::NoAccessibilityService) {
        EXPECT_FALSE(bus.OwnerOf("org.a11y.Bus")) << "the game started the accessibility service";
    }
    if (desk == Desk::AccessibilityOff) {
        EXPECT_FALSE(bus.ServiceStartedItsBus()) << "the game asked for the accessibility bus";
    }
}

std::string CaseName(const ::testing::TestParamInfo<Desk>& info) {
    const char* names[] = {"NoSessionBus", "NoAccessibilityService", "AccessibilityOff"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Desks, NoListener,
                         ::testing::Values(Desk::NoSessionBus, Desk::NoAccessibilityService,
                                           Desk::AccessibilityOff),
                         CaseName);

} // namespace
