/* The browser's graphics driver for Allegro 4. The screen is an ordinary
 * memory bitmap as large as the virtual screen asked for, so all drawing is
 * Allegro's own C code, and video bitmaps are carved out of it by Allegro as
 * on X11. The page copies the shown part to its canvas on each of the
 * browser's animation frames (requestAnimationFrame, the display's refresh),
 * and a page flip waits until the page has taken its new page: each frame is
 * shown whole, and the flip paces the program as a vertical retrace does.
 * The screen's pixels are bytes R, G, B and a fourth that Allegro leaves 0;
 * a flip sets that byte to 255 in the page it shows, so that the page's bytes
 * are the canvas's own (RGBA, opaque) and the page takes them in one copy.
 */
#include <emscripten.h>
#include <emscripten/threading.h>

#include "aintweb.h"
#include "allegro.h"
#include "allegro/internal/aintern.h"

static struct WEB_DISPLAY display;
static void* screen_memory;
static int screen_pitch; /* bytes from one row of the virtual screen to the next */

/* A flip waits no longer than this for the page (whose animation frames stop
 * while its tab is hidden), so that the program goes on meanwhile. */
#define FLIP_WAIT_MS 250.0

static BITMAP* web_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_exit(BITMAP* b);
static int web_scroll(int x, int y);
static int web_show_video_bitmap(BITMAP* bitmap);
static GFX_MODE_LIST* web_fetch_mode_list(void);

GFX_DRIVER gfx_web = {
    GFX_WEB,
    empty_string,
    empty_string,
    "Browser canvas",
    web_init,
    web_exit,
    web_scroll,
    NULL, /* vsync */
    NULL, /* set_palette */
    NULL, /* request_scroll */
    NULL, /* poll_scroll */
    NULL, /* enable_triple_buffer */
    NULL, /* create_video_bitmap: Allegro's own, out of the virtual screen */
    NULL, /* destroy_video_bitmap */
    web_show_video_bitmap,
    NULL, /* request_video_bitmap */
    NULL, /* create_system_bitmap */
    NULL, /* destroy_system_bitmap */
    NULL, /* set_mouse_sprite */
    NULL, /* show_mouse */
    NULL, /* hide_mouse */
    NULL, /* move_mouse */
    NULL, /* drawing_mode */
    NULL, /* save_video_state */
    NULL, /* restore_video_state */
    NULL, /* set_blender_mode */
    web_fetch_mode_list,
    0,
    0,    /* physical size, set by init */
    TRUE, /* linear */
    0,
    0,
    0,
    0,
    TRUE /* windowed */
};

/* Any size in 32-bit colour: the page fits its canvas to the screen. */
static BITMAP* web_init(int w, int h, int v_w, int v_h, int color_depth) {
    BITMAP* b;
    if (color_depth != 32) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
        return NULL;
    }
    if (w <= 0 || h <= 0) {
        w = 560;
        h = 480;
    }
    v_w = MAX(v_w, w);
    v_h = MAX(v_h, h);
    screen_memory = _AL_MALLOC_ATOMIC((size_t)v_w * v_h * 4);
    if (!screen_memory) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
        return NULL;
    }
    memset(screen_memory, 0, (size_t)v_w * v_h * 4);
    screen_pitch = v_w * 4;
    b = _make_bitmap(v_w, v_h, (uintptr_t)screen_memory, &gfx_web, 32, v_w * 4);
    if (!b) {
        _AL_FREE(screen_memory);
        screen_memory = NULL;
        return NULL;
    }
    gfx_web.w = w;
    gfx_web.h = h;
    gfx_web.vid_mem = v_w * v_h * 4;
    memset(&display, 0, sizeof display);
    /* The page's canvas gets the screen's size and starts copying. */
    MAIN_THREAD_EM_ASM({ Module.kandrelScreen(HEAPU8.buffer, $0, $1, $2, $3, $4); }, screen_memory,
                       w, h, v_w * 4, &display);
    return b;
}

static void web_exit(BITMAP* b) {
    (void)b;
    MAIN_THREAD_EM_ASM({ Module.kandrelScreen(null); });
    _AL_FREE(screen_memory);
    screen_memory = NULL;
}

/* Sets the fourth byte of each pixel in rows y to y + h - 1 to 255, two
 * pixels at a time: the drawing functions keep R, G and B in the other three
 * and clear that byte or leave it as it is. */
typedef uint64_t TWO_PIXELS __attribute__((may_alias));
typedef uint32_t ONE_PIXEL __attribute__((may_alias));

static void make_opaque(int y, int h) {
    char* start = (char*)screen_memory + (size_t)y * screen_pitch;
    size_t pixels = (size_t)h * screen_pitch / 4, pairs = pixels / 2, i;
    for (i = 0; i < pairs; i++)
        ((TWO_PIXELS*)start)[i] |= 0xff000000ff000000ull;
    if (pixels % 2)
        ((ONE_PIXEL*)start)[pixels - 1] |= 0xff000000u;
}

/* Shows the part of the virtual screen from row y down: the page copies it
 * at its next animation frame. Returns the flip's number. */
static int32_t show(int y) {
    make_opaque(y, gfx_web.h);
    __atomic_store_n(&display.top, y, __ATOMIC_RELEASE);
    return __atomic_add_fetch(&display.flips, 1, __ATOMIC_RELEASE);
}

/* Allegro's own scrolls, as it sets up and shuts down the screen, wait for
 * nothing: without threads only the flip's way may sleep (web/Web.cmake). */
static int web_scroll(int x, int y) {
    if (x != 0)
        return -1;
    show(y);
    return 0;
}

/* The game's flip: returns once the page has copied the page shown, as
 * until then the page may still be reading the one shown before, which the
 * program is about to draw into. */
static int web_show_video_bitmap(BITMAP* bitmap) {
    if (bitmap->x_ofs != 0)
        return -1;
    _web_wait_for_page(&display, show(bitmap->y_ofs), FLIP_WAIT_MS);
    return 0;
}

static GFX_MODE_LIST* web_fetch_mode_list(void) {
    static GFX_MODE modes[] = {{560, 480, 32}, {0, 0, 0}};
    static GFX_MODE_LIST list = {1, modes};
    return &list;
}
