/* The browser platform's drivers for Allegro 4: what they share.
 *
 * The page and the program meet in the program's own (shared) memory. The
 * screen is one memory block holding the pages; the page's JavaScript
 * (page.js) copies the page that is shown to its canvas on every animation
 * frame, and writes mouse and key events into a ring that the program's
 * input thread reads. Everything the two sides both write is a 32-bit word
 * read and written atomically on both sides.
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
 * page copies that page and then sets `presented` to the flip it copied, and
 * holds `copying` at 1 while it reads the pages. */
struct WEB_DISPLAY {
    int32_t flips;
    int32_t top;
    int32_t presented;
    int32_t copying;
    int32_t frames; /* pages copied to the canvas, counted by the page */
};

/* Input from the page: `written` counts events put in by the page, `read`
 * those taken by the program; an event is in slot count % WEB_RING_SIZE.
 * The input thread sleeps on `wakes`, which the page bumps after each event
 * and the program when it stops the thread: a bump between the thread's look
 * at the ring and its sleep makes the sleep return at once. */
#define WEB_RING_SIZE 64
enum { WEB_POINTER = 1, WEB_KEY_DOWN = 2, WEB_KEY_UP = 3 };
struct WEB_EVENT {
    int32_t type;
    int32_t a, b, c; /* pointer: x, y, buttons; key: the index into the key table */
};
struct WEB_INPUT {
    int32_t written;
    int32_t read;
    int32_t wakes;
    struct WEB_EVENT events[WEB_RING_SIZE];
};

extern struct WEB_INPUT _web_input;

extern GFX_DRIVER gfx_web;
extern KEYBOARD_DRIVER keyboard_web;
extern MOUSE_DRIVER mouse_web;

/* Called by the input thread for each event from the page. */
void _web_handle_key(int index, int down);
void _web_handle_pointer(int x, int y, int buttons);
/* Tells the page where the keys' table, the display and the input ring are. */
void _web_attach_input(void);

#endif
