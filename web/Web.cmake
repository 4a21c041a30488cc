# The game for the browser: kandrel.js and kandrel.wasm. Included from
# game/CMakeLists.txt when building with Emscripten (scripts/web.sh).
#  - The program runs on the page's own thread, and it sleeps at each flip
#    (web/allegro/wasync.c) and wherever the game sleeps
#    (platform/ClockNoThreads.cpp) through Asyncify, which can unwind and
#    rewind only the functions it has instrumented. Only those on the way from
#    main to a sleep are: the analysis finds those that call on by direct
#    calls, and the ones on the way that are called through pointers (the
#    game's FlipHook and SpaceWaitStep, Allegro's call of its driver) are
#    named below, with the game's own that the optimiser may inline into main
#    (it warns of those it did not find). Instrumenting every function that a
#    pointer could reach instead would make the wasm half as large again, and
#    slower. The computer thinks between two frames (board/Async.cpp).
#  - The memory is fixed: the game needs far less.
#  - EXIT_RUNTIME: when main returns (Esc) the page hears of it (onExit).
#  - No file system: the game reads and writes no files, and its lines on
#    standard error still reach the page; kandrel.js is half the size.
#  - The smallest link (-Oz: binaryen's passes and the loader's), which keeps
#    a first visit within its 100 KiB now that the program carries its
#    catalogues: a fifth smaller kandrel.js and 1 % smaller wasm with brotli
#    than -O2's, the code itself still compiled with -O2 (scripts/web.sh).
target_link_options(kandrel PRIVATE
    -Oz -sFILESYSTEM=0 -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=0 -sEXIT_RUNTIME=1
    -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IMPORTS=[web_sleep_until_shown]
    -sASYNCIFY_IGNORE_INDIRECT
    "-sASYNCIFY_ADD=[main,StartUp*,MakePages*,show_video_bitmap,PaceAndFlip*,*FlipToScreen*,TurnFlow*,*TakeBack*,*WaitForSpaceRelease*]"
)

# The page in the visitor's language (web/page.js): for each po/LANG.po, the
# catalogue catalogue-LANG.js with the page's own messages alone (those that
# scripts/po.sh took from web/), made by msgfmt and web/catalogue.mjs, which
# only a visitor of that language loads; and page.js with the languages
# written in. A new po/LANG.po needs nothing else. Both land in page/ of the
# build, where scripts/web.sh takes them.
find_program(KANDREL_MSGGREP msggrep REQUIRED)
find_program(KANDREL_MSGFMT msgfmt REQUIRED)
find_program(KANDREL_NODE node REQUIRED)
file(GLOB page_catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(page_folder ${CMAKE_BINARY_DIR}/page)
set(page_files)
set(page_languages)
foreach(po IN LISTS page_catalogues)
    get_filename_component(language ${po} NAME_WE)
    set(catalogue ${page_folder}/catalogue-${language})
    list(APPEND page_languages "'${language}'")
    list(APPEND page_files ${catalogue}.js)
    add_custom_command(OUTPUT ${catalogue}.js
        COMMAND ${KANDREL_MSGGREP} --location=web/* -o ${catalogue}.po ${po}
        COMMAND ${KANDREL_MSGFMT} --check --no-hash -o ${catalogue}.mo ${catalogue}.po
        COMMAND ${KANDREL_NODE} ${PROJECT_SOURCE_DIR}/web/catalogue.mjs ${language}
                ${catalogue}.mo ${catalogue}.js
        DEPENDS ${po} ${PROJECT_SOURCE_DIR}/web/catalogue.mjs
        VERBATIM)
endforeach()
list(JOIN page_languages ", " page_languages)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page.js)
file(READ ${PROJECT_SOURCE_DIR}/web/page.js page_script)
set(page_line "const CATALOGUES = [];")
string(FIND "${page_script}" "${page_line}" page_line_at)
if(page_line_at EQUAL -1)
    message(FATAL_ERROR "web/page.js has no line \"${page_line}\" to fill in")
endif()
string(REPLACE "${page_line}" "const CATALOGUES = [${page_languages}];" page_script
    "${page_script}")
file(WRITE ${page_folder}/page.js "${page_script}")
add_custom_target(page ALL DEPENDS ${page_files})
