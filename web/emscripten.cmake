# Builds for the browser with Debian's Emscripten: its own toolchain file, and
# the Allegro that scripts/web.sh built for the browser.
#   cmake -DCMAKE_TOOLCHAIN_FILE=web/emscripten.cmake -DKANDREL_WEB_DEPS=<folder> ...
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# pkg-config and CMake's searches see the browser's Allegro (its allegro.pc)
# beside Emscripten's own libraries. CMake's test
# projects read this file again, in the same process: they are given the
# folder too.
#  - The folder is a prefix to CMake: pkg_check_modules puts its pkgconfig
#    folder on pkg-config's path at the moment it asks. Newer Emscriptens
#    (Debian 13's) point PKG_CONFIG_LIBDIR at their own sysroot when CMake
#    loads their platform file again after this one, so the environment
#    set here alone would be gone by then.
#  - PKG_CONFIG_LIBDIR set here keeps the build machine's own .pc files out
#    where Emscripten does not do so itself (Debian 12's).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KANDREL_WEB_DEPS)
if(KANDREL_WEB_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KANDREL_WEB_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${KANDREL_WEB_DEPS})
    set(ENV{PKG_CONFIG_LIBDIR} ${KANDREL_WEB_DEPS}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# Node 20 breaks the loader's own fetch of the wasm; programs that CMake runs
# under node need it off.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
