/* Allegro's platform header for the browser build, in place of the one that
 * Allegro's own CMake writes from alplatf.h.cmake. The browser under
 * Emscripten is a Unix without X: Allegro's generic Unix code (files) serves
 * as it is, and our drivers in web/allegro/ do the rest.
 */
#define ALLEGRO_UNIX

/* These are always defined now. */
#define ALLEGRO_NO_ASM
#define ALLEGRO_USE_C
