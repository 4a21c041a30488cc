/* The browser's keyboard and mouse drivers for Allegro 4. The page sends
 * pointer and key events through the input ring, kept here; they go to
 * Allegro's own handling, so that key[], mouse_x/y/b, mouse_callback and
 * keyboard_lowlevel_callback behave as with the X11 drivers. Touch and pen
 * taps come as pointer events with the left button, so a tap is a click.
 */
#include <emscripten.h>

#include "aintweb.h"
#include "allegro.h"
#include "allegro/internal/aintern.h"

/* The keys the page passes on: the DOM's KeyboardEvent.code, Allegro's
 * scancode, and the character the key types (-1 for none). */
struct WEB_KEY {
    const char* code;
    int scancode;
    int ascii;
};

static const struct WEB_KEY keys[] = {
    {"Space", KEY_SPACE, ' '},   {"Escape", KEY_ESC, 27},
    {"Enter", KEY_ENTER, 13},    {"NumpadEnter", KEY_ENTER_PAD, 13},
    {"ArrowLeft", KEY_LEFT, -1}, {"ArrowRight", KEY_RIGHT, -1},
    {"ArrowUp", KEY_UP, -1},     {"ArrowDown", KEY_DOWN, -1},
    {"Digit1", KEY_1, '1'},      {"Digit2", KEY_2, '2'},
    {"Digit3", KEY_3, '3'},      {"Digit4", KEY_4, '4'},
    {"Digit5", KEY_5, '5'},      {"Digit6", KEY_6, '6'},
    {"Digit7", KEY_7, '7'},      {"Numpad1", KEY_1_PAD, '1'},
    {"Numpad2", KEY_2_PAD, '2'}, {"Numpad3", KEY_3_PAD, '3'},
    {"Numpad4", KEY_4_PAD, '4'}, {"Numpad5", KEY_5_PAD, '5'},
    {"Numpad6", KEY_6_PAD, '6'}, {"Numpad7", KEY_7_PAD, '7'},
    {"KeyB", KEY_B, 'b'},        {"KeyR", KEY_R, 'r'},
};

#define KEY_COUNT ((int)(sizeof keys / sizeof keys[0]))

/* Gives the page the DOM codes, in the table's order (an event carries the
 * index), and the display and the input ring. */
void _web_attach_input(void) {
    int i;
    MAIN_THREAD_EM_ASM({ Module.kandrelKeys = []; });
    for (i = 0; i < KEY_COUNT; i++)
        MAIN_THREAD_EM_ASM({ Module.kandrelKeys.push(UTF8ToString($0)); }, keys[i].code);
    MAIN_THREAD_EM_ASM({ Module.kandrelInput(HEAPU8.buffer, $0, $1); }, &_web_input, WEB_RING_SIZE);
}

static void handle_key(int index, int down) {
    if (index < 0 || index >= KEY_COUNT || !keyboard_driver)
        return;
    if (down)
        _handle_key_press(keys[index].ascii, keys[index].scancode);
    else
        _handle_key_release(keys[index].scancode);
}

static int range_x1, range_y1, range_x2 = 559, range_y2 = 479;

static void handle_pointer(int x, int y, int buttons) {
    if (!mouse_driver)
        return;
    _mouse_x = CLAMP(range_x1, x, range_x2);
    _mouse_y = CLAMP(range_y1, y, range_y2);
    _mouse_b = buttons;
    _handle_mouse_input();
}

struct WEB_INPUT _web_input;

/* Hands one event from the page to Allegro's keyboard or mouse code. */
static void handle_event(const struct WEB_EVENT* e) {
    switch (e->type) {
    case WEB_POINTER:
        handle_pointer(e->a, e->b, e->c);
        break;
    case WEB_KEY_DOWN:
    case WEB_KEY_UP:
        handle_key(e->a, e->type == WEB_KEY_DOWN);
        break;
    }
}

int32_t _web_handle_events(int32_t read, int32_t written) {
    while (read != written) {
        handle_event(&_web_input.events[(uint32_t)read % WEB_RING_SIZE]);
        read++;
    }
    __atomic_store_n(&_web_input.read, read, __ATOMIC_RELEASE);
    return read;
}

static int keyboard_init(void) {
    return 0;
}

static void keyboard_exit(void) {}

static int keyboard_scancode_to_ascii(int scancode) {
    int i;
    for (i = 0; i < KEY_COUNT; i++)
        if (keys[i].scancode == scancode)
            return keys[i].ascii < 0 ? 0 : keys[i].ascii;
    return 0;
}

/* The browser repeats a held key itself; the page passes on only the first
 * press, as the game counts presses, not repeats. */
KEYBOARD_DRIVER keyboard_web = {
    KEYBOARD_WEB,
    empty_string,
    empty_string,
    "Browser keyboard",
    FALSE, /* autorepeat */
    keyboard_init,
    keyboard_exit,
    NULL, /* poll */
    NULL, /* set_leds */
    NULL, /* set_rate */
    NULL, /* wait_for_input */
    NULL, /* stop_waiting_for_input */
    keyboard_scancode_to_ascii,
    NULL /* scancode_to_name */
};

static int mouse_init(void) {
    return 3; /* buttons */
}

static void mouse_exit(void) {}

/* The page cannot move the pointer; the program's idea of it moves. */
static void mouse_position(int x, int y) {
    _mouse_x = x;
    _mouse_y = y;
    _handle_mouse_input();
}

static void mouse_set_range(int x1, int y1, int x2, int y2) {
    range_x1 = x1;
    range_y1 = y1;
    range_x2 = x2;
    range_y2 = y2;
}

MOUSE_DRIVER mouse_web = {
    MOUSE_WEB,
    empty_string,
    empty_string,
    "Browser pointer",
    mouse_init,
    mouse_exit,
    NULL, /* poll */
    NULL, /* timer_poll */
    mouse_position,
    mouse_set_range,
    NULL, /* set_speed */
    NULL, /* get_mickeys */
    NULL, /* analyse_data */
    NULL, /* enable_hardware_cursor */
    NULL  /* select_system_cursor */
};
