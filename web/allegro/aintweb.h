/* The browser platform's drivers for Allegro 4: what they share.
 *
 * The page and the program meet in the program's own memory. The
 * screen is one memory block holding the pages; the page's JavaScript
 * (page.js) copies the page that is shown to its canvas on every animation
 * frame, and writes mouse and key events into a ring that the program
 * reads. Everything the two sides both write is a 32-bit word.
 *
 * The program runs on the page's own thread, without threads (wasync.c): a
 * flip puts the program to sleep (Asyncify) until the page's next animation
 * frame has copied the page, and the program then reads the ring itself.
 */
#ifndef AINTWEB_H
#define AINTWEB_H

#include <stdint.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"

#define SYSTEM_WEB AL_ID('W', 'E', 'B', ' ')
#define GFX_WEB AL_ID('W', 'E', 'B', ' ')
#define KEYBOARD_WEB AL_ID('W', 'E', 'B', ' ')
#define MOUSE_WEB AL_ID('W', 'E', 'B', ' ')

/* How the shown page reaches the canvas. The program writes `top` (the row
 * where the shown page starts) and then `flips` (one more each time); the
 * page copies that page and then sets `presented` to the flip it copied. */
struct WEB_DISPLAY {
    int32_t flips;
    int32_t top;
    int32_t presented;
    int32_t frames; /* pages copied to the canvas, counted by the page */
};

/* Input from the page: `written` counts events put in by the page, `read`
 * those taken by the program; an event is in slot count % WEB_RING_SIZE. */
#define WEB_RING_SIZE 64
enum { WEB_POINTER = 1, WEB_KEY_DOWN = 2, WEB_KEY_UP = 3 };
struct WEB_EVENT {
    int32_t type;
    int32_t a, b, c; /* pointer: x, y, buttons; key: the index into the key table */
};
struct WEB_INPUT {
    int32_t written;
    int32_t read;
    struct WEB_EVENT events[WEB_RING_SIZE];
};

extern struct WEB_INPUT _web_input;

extern GFX_DRIVER gfx_web;
extern KEYBOARD_DRIVER keyboard_web;
extern MOUSE_DRIVER mouse_web;

/* The input ring and the keyboard and mouse drivers (winput.c). */
/* Hands Allegro the ring's events from count `read` up to `written`, in the
 * order the page wrote them, and gives their slots back to the page; returns
 * `written`. Called by wasync.c as the page hands events over. */
int32_t _web_handle_events(int32_t read, int32_t written);
/* Tells the page where the keys' table and the input ring are. */
void _web_attach_input(void);

/* The program's way of waiting (wasync.c). */
/* Called by a flip once it has published flip number `flip` in `display`:
 * returns once the page has copied it, or after `ms` milliseconds (the page's
 * animation frames stop while its tab is hidden), and no copy is under way. */
void _web_wait_for_page(struct WEB_DISPLAY* display, int32_t flip, double ms);
/* The timer drivers that install_timer tries. */
extern _DRIVER_INFO _web_timer_drivers[];
/* The library's locks (the system driver's mutex entries). */
void* _web_create_mutex(void);
void _web_destroy_mutex(void* handle);
void _web_lock_mutex(void* handle);
void _web_unlock_mutex(void* handle);

#endif
