/* How the browser's drivers wait and take input: the program runs without
 * threads, on the page's own thread, in any page of any browser, and its
 * frame loop stays a loop: each flip puts the program to sleep (Asyncify
 * unwinds its stack and hands the thread back to the browser) until the
 * page's next animation frame has copied the page, then the program takes the
 * timer's ticks that came meanwhile and goes on. The page hands over its
 * input events as they come (web_take_input).
 * Allegro's locks have nothing to guard. The game's link lists
 * web_sleep_until_shown among Asyncify's imports (web/Web.cmake).
 */
#include <emscripten.h>

#include "aintweb.h"
#include "allegro.h"
#include "allegro/internal/aintern.h"

/* Sleeps until page.js calls Module.kandrelShown (once it has copied a page
 * to its canvas) or `ms` milliseconds have passed. The game's main returns
 * only after such a sleep, when nobody is there any more to take its status:
 * the first sleep arranges that its return ends the program as a return from
 * main does, so that the page hears of it (onExit). Emscripten's function for
 * that is exitJS in newer versions (Debian 13's 3.1.69) and exit in older ones
 * (Debian 12's 3.1.6). The body is JavaScript, which clang-format does not
 * know. */
// clang-format off
EM_JS(void, web_sleep_until_shown, (double ms), {
    if (!Asyncify.asyncPromiseHandlers)
        Asyncify.asyncPromiseHandlers = {
            resolve: function(status) {
                try {
                    (typeof exitJS === 'function' ? exitJS : exit)(status);
                } catch (e) {
                    if (!(e instanceof ExitStatus) && e !== 'unwind')
                        throw e;
                }
            },
            reject: function(error) { throw error; }
        };
    Asyncify.handleSleep(function(wakeUp) {
        var timer;
        var wake = function() {
            clearTimeout(timer);
            Module.kandrelShown = null;
            wakeUp();
        };
        timer = setTimeout(wake, ms);
        Module.kandrelShown = wake;
    });
});
// clang-format on

static double timer_last; /* when the timer's ticks were last handed out, in ms */

/* Hands Allegro's timer the time since the last call: its callbacks run
 * between two frames, as many times as they fell due. */
static void tick_timer(void) {
    double now = emscripten_get_now();
    if (!timer_driver)
        return;
    _handle_timer_tick((int)((now - timer_last) * TIMERS_PER_SECOND / 1000));
    timer_last = now;
}

/* Hands Allegro every event that the page wrote since the last call. The
 * page calls it after each event it writes (the program sleeps whenever the
 * page's code runs), so that the game sees a key let go even while it sleeps
 * outside a flip, in a wait for that very key's release. */
EMSCRIPTEN_KEEPALIVE void web_take_input(void) {
    _web_handle_events(_web_input.read, __atomic_load_n(&_web_input.written, __ATOMIC_ACQUIRE));
}

/* The page copies a page only while the program sleeps, so no copy is ever
 * under way when this returns. */
void _web_wait_for_page(struct WEB_DISPLAY* display, int32_t flip, double ms) {
    double deadline = emscripten_get_now() + ms;
    while (__atomic_load_n(&display->presented, __ATOMIC_ACQUIRE) - flip < 0 &&
           emscripten_get_now() < deadline)
        web_sleep_until_shown(deadline - emscripten_get_now());
    web_take_input();
    tick_timer();
}

static int timer_init(void) {
    timer_last = emscripten_get_now();
    return 0;
}

static void timer_exit(void) {}

/* Nothing else runs while the program waits here: no sleep (only a flip
 * sleeps), and the game itself never rests. */
static void timer_rest(unsigned int ms, void (*callback)(void)) {
    double end = emscripten_get_now() + ms;
    while (emscripten_get_now() < end) {
        if (callback)
            callback();
        tick_timer();
    }
}

static TIMER_DRIVER timer_web = {
    AL_ID('W', 'E', 'B', 'T'),
    empty_string,
    empty_string,
    "Browser frames",
    timer_init,
    timer_exit,
    NULL, /* install_int: Allegro's own queue */
    NULL, /* remove_int */
    NULL, /* install_param_int */
    NULL, /* remove_param_int */
    NULL, /* can_simulate_retrace */
    NULL, /* simulate_retrace */
    timer_rest,
};

_DRIVER_INFO _web_timer_drivers[] = {{AL_ID('W', 'E', 'B', 'T'), &timer_web, TRUE}, {0, NULL, 0}};

/* One thread: a lock is never contended, and a handle that is not NULL is all
 * Allegro asks for. */
static int lock;

void* _web_create_mutex(void) {
    return &lock;
}

void _web_destroy_mutex(void* handle) {
    (void)handle;
}

void _web_lock_mutex(void* handle) {
    (void)handle;
}

void _web_unlock_mutex(void* handle) {
    (void)handle;
}
