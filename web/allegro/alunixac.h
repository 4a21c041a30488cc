/* Allegro's Unix configuration for the browser build, in place of the one
 * that Allegro's own CMake writes from alunixac.h.cmake after probing the
 * system: what Emscripten's C library has. Only 32-bit colour, which the game
 * draws in, and 8-bit, the library's default depth, which it needs before the
 * game picks its own (install_mouse makes its pointers in it): the other
 * depths' code would only make the download larger.
 */
#define ALLEGRO_COLOR8
#define ALLEGRO_COLOR32

#define ALLEGRO_HAVE_DIRENT_H
#define ALLEGRO_HAVE_INTTYPES_H
#define ALLEGRO_HAVE_STDINT_H
#define ALLEGRO_HAVE_SYS_STAT_H
#define ALLEGRO_HAVE_SYS_TIME_H
#define ALLEGRO_HAVE_SYS_UTSNAME_H

#define ALLEGRO_HAVE_MEMCMP
#define ALLEGRO_HAVE_MKSTEMP
#define ALLEGRO_HAVE_POSIX_MONOTONIC_CLOCK
#define ALLEGRO_HAVE_SCHED_YIELD
#define ALLEGRO_HAVE_SYSCONF

#define ALLEGRO_LITTLE_ENDIAN
#define ALLEGRO_NO_ASM
#define ALLEGRO_HAVE_LIBPTHREAD
/* Each part of the library registers itself when it is linked in, so that
 * the parts the game never calls (sound, file formats) stay out. */
#define ALLEGRO_USE_CONSTRUCTOR

#define RETSIGTYPE void
