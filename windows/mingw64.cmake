# Builds for 64-bit Windows with Debian's mingw-w64 compilers, the posix thread
# variant: the win32 variant's standard library has no std::mutex.
#   cmake -DCMAKE_TOOLCHAIN_FILE=windows/mingw64.cmake -DKANDREL_WINDOWS_DEPS=<folder> ...
# KANDREL_WINDOWS_DEPS is the folder that scripts/windows.sh installs the
# Windows builds of Allegro and GoogleTest into; it is searched like the
# compiler's own folder, and nothing of the build machine's is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KANDREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config, too, sees only the Windows libraries there (Allegro's allegro.pc).
# CMake's test projects read this file again, in the same process: they are
# given the folder too, or they would point pkg-config elsewhere.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KANDREL_WINDOWS_DEPS)
if(KANDREL_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} ${KANDREL_WINDOWS_DEPS}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# Every program carries its C and C++ runtimes and the thread library inside
# it, so that a player needs no DLL beside kandrel.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the Windows test programs under Wine, in a prefix of the build
# directory's, never the user's ~/.wine; scripts/windows.sh prepares it. The
# programs' output reaches CTest through tests/windows/run-under-wine.sh, so
# that a process Wine starts for a program (its desktop) does not keep the
# test running after the program has ended.
if(NOT KANDREL_WINEPREFIX)
    set(KANDREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${KANDREL_WINEPREFIX} WINEDEBUG=-all
    ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/run-under-wine.sh)
