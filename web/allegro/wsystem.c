/* The browser's system driver for Allegro 4: the program's connection to the
 * page. The timer and the library's locks come from wasync.c, the input ring
 * from winput.c; files are Allegro's generic Unix code.
 */
#include <emscripten.h>
#include <emscripten/threading.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>

#include "aintweb.h"
#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"

static int web_init(void) {
    memset(&_web_input, 0, sizeof _web_input);
    _web_attach_input();
    os_type = OSTYPE_UNIX;
    return 0;
}

static void web_exit(void) {}

static void web_get_executable_name(char* output, int size) {
    do_uconvert("kandrel", U_ASCII, output, U_CURRENT, size);
}

static void web_set_window_title(AL_CONST char* name) {
    MAIN_THREAD_EM_ASM({ document.title = UTF8ToString($0); }, name);
}

/* The page has no close button: the tab's own closes the whole program. */
static int web_set_close_button_callback(void (*proc)(void)) {
    (void)proc;
    return 0;
}

/* The browser's console; the page also shows the program's error lines. */
static void web_message(AL_CONST char* msg) {
    fputs(msg, stderr);
}

static int web_desktop_color_depth(void) {
    return 32;
}

static int web_get_desktop_resolution(int* width, int* height) {
    *width = 560;
    *height = 480;
    return 0;
}

static _DRIVER_INFO gfx_drivers[] = {{GFX_WEB, &gfx_web, TRUE}, {0, NULL, 0}};

static _DRIVER_INFO keyboard_drivers[] = {{KEYBOARD_WEB, &keyboard_web, TRUE}, {0, NULL, 0}};

static _DRIVER_INFO mouse_drivers[] = {{MOUSE_WEB, &mouse_web, TRUE}, {0, NULL, 0}};

static _DRIVER_INFO* web_gfx_drivers(void) {
    return gfx_drivers;
}
static _DRIVER_INFO* web_keyboard_drivers(void) {
    return keyboard_drivers;
}
static _DRIVER_INFO* web_mouse_drivers(void) {
    return mouse_drivers;
}
static _DRIVER_INFO* web_timer_drivers(void) {
    return _web_timer_drivers;
}

static void web_yield_timeslice(void) {
    sched_yield();
}

SYSTEM_DRIVER system_web = {SYSTEM_WEB,
                            empty_string,
                            empty_string,
                            "Browser",
                            web_init,
                            web_exit,
                            web_get_executable_name,
                            NULL, /* find_resource */
                            web_set_window_title,
                            web_set_close_button_callback,
                            web_message,
                            NULL, /* assert */
                            NULL, /* save_console_state */
                            NULL, /* restore_console_state */
                            NULL, /* create_bitmap */
                            NULL, /* created_bitmap */
                            NULL, /* create_sub_bitmap */
                            NULL, /* created_sub_bitmap */
                            NULL, /* destroy_bitmap */
                            NULL, /* read_hardware_palette */
                            NULL, /* set_palette_range */
                            NULL, /* get_vtable */
                            NULL, /* set_display_switch_mode */
                            NULL, /* display_switch_lock */
                            web_desktop_color_depth,
                            web_get_desktop_resolution,
                            NULL, /* get_gfx_safe_mode */
                            web_yield_timeslice,
                            _web_create_mutex,
                            _web_destroy_mutex,
                            _web_lock_mutex,
                            _web_unlock_mutex,
                            web_gfx_drivers,
                            NULL, /* digi_drivers */
                            NULL, /* midi_drivers */
                            web_keyboard_drivers,
                            web_mouse_drivers,
                            NULL, /* joystick_drivers */
                            web_timer_drivers};

/* The system drivers that allegro_init tries, in order. */
_DRIVER_INFO _system_driver_list[] = {
    {SYSTEM_WEB, &system_web, TRUE}, {SYSTEM_NONE, &system_none, FALSE}, {0, NULL, 0}};

/* The generic lists, which Allegro falls back on when a system driver has
 * none of its own: ours has its own. */
BEGIN_GFX_DRIVER_LIST
END_GFX_DRIVER_LIST

_DRIVER_INFO _keyboard_driver_list[] = {{0, NULL, 0}};
_DRIVER_INFO _mouse_driver_list[] = {{0, NULL, 0}};
