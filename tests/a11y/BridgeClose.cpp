// Loaded into the game (LD_PRELOAD) by orca_test.sh. The AT-SPI bridge's
// close takes a moment longer, as it does on a busy bus, and is then written
// down in the file that KANDREL_BRIDGE_CLOSED names. The game closes the
// bridge on its screen-reader thread at the end; a game that ends without
// waiting for that thread ends during the pause, and the file stays empty.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const useconds_t longer = 300000; // the bridge's close, 0.3 s longer

} // namespace

extern "C" void atk_bridge_adaptor_cleanup() {
    using Cleanup = void (*)();
    Cleanup bridge = reinterpret_cast<Cleanup>(dlsym(RTLD_NEXT, "atk_bridge_adaptor_cleanup"));
    if (bridge)
        bridge();
    usleep(longer);
    const char* file = std::getenv("KANDREL_BRIDGE_CLOSED");
    if (!file)
        return;
    int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const char line[] = "closed\n";
    ssize_t written = write(fd, line, sizeof line - 1);
    (void)written; // the test finds no line, and says so
    close(fd);
}
