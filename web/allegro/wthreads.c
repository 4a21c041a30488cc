/* The browser build with threads: what the drivers do on the page's workers,
 * in memory shared with the page. The program's main runs on a worker of its
 * own; an input thread hands the page's events to Allegro as they come, as
 * the X11 driver's background thread does with X events; a flip waits on a
 * futex for the page's copy; the timer is Allegro's own pthread timer, and
 * its locks are POSIX mutexes. Built into Allegro by CMakeLists.txt when
 * WEB_THREADS is on.
 */
#include <emscripten.h>
#include <emscripten/threading.h>
#include <math.h>
#include <pthread.h>

#include "aintweb.h"
#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"

static pthread_t input_thread;
/* Cleared by _web_stop_input (on another thread) to stop the input thread. */
static int input_running;

/* input_thread_proc:
 *  Sleeps, with no timeout, until the page writes an event or the program
 *  stops, then hands every new event to Allegro in order. */
static void* input_thread_proc(void* unused) {
    int32_t read = __atomic_load_n(&_web_input.read, __ATOMIC_ACQUIRE);
    (void)unused;
    for (;;) {
        /* Taken before the looks below, so that a wake after them ends the sleep. */
        int32_t wakes = __atomic_load_n(&_web_input.wakes, __ATOMIC_ACQUIRE);
        int32_t written = __atomic_load_n(&_web_input.written, __ATOMIC_ACQUIRE);
        if (!__atomic_load_n(&input_running, __ATOMIC_ACQUIRE))
            break;
        if (written == read) {
            emscripten_futex_wait(&_web_input.wakes, (uint32_t)wakes, INFINITY);
            continue;
        }
        read = _web_handle_events(read, written);
    }
    return NULL;
}

int _web_start_input(void) {
    __atomic_store_n(&input_running, TRUE, __ATOMIC_RELEASE);
    if (pthread_create(&input_thread, NULL, input_thread_proc, NULL) != 0) {
        __atomic_store_n(&input_running, FALSE, __ATOMIC_RELEASE);
        return -1;
    }
    return 0;
}

void _web_stop_input(void) {
    if (__atomic_exchange_n(&input_running, FALSE, __ATOMIC_ACQ_REL)) {
        __atomic_add_fetch(&_web_input.wakes, 1, __ATOMIC_RELEASE);
        emscripten_futex_wake(&_web_input.wakes, 1);
        pthread_join(input_thread, NULL);
    }
}

void _web_wait_for_page(struct WEB_DISPLAY* display, int32_t flip, double ms) {
    int32_t presented;
    double deadline = emscripten_get_now() + ms, left;
    for (;;) {
        presented = __atomic_load_n(&display->presented, __ATOMIC_ACQUIRE);
        left = deadline - emscripten_get_now();
        if (presented - flip >= 0 || left <= 0)
            break;
        emscripten_futex_wait(&display->presented, (uint32_t)presented, left);
    }
    /* After a flip that was not taken in time, a copy may be under way. */
    while (__atomic_load_n(&display->copying, __ATOMIC_ACQUIRE))
        emscripten_futex_wait(&display->copying, 1, 1.0);
}

_DRIVER_INFO _web_timer_drivers[] = {{TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE},
                                     {0, NULL, 0}};

void* _web_create_mutex(void) {
    pthread_mutex_t* mutex = _AL_MALLOC(sizeof *mutex);
    pthread_mutexattr_t attr;
    if (!mutex)
        return NULL;
    /* Allegro locks its mutexes again from the thread that holds them. */
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return mutex;
}

void _web_destroy_mutex(void* handle) {
    pthread_mutex_destroy(handle);
    _AL_FREE(handle);
}

void _web_lock_mutex(void* handle) {
    pthread_mutex_lock(handle);
}

void _web_unlock_mutex(void* handle) {
    pthread_mutex_unlock(handle);
}
