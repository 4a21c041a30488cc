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
target_link_options(kandrel PRIVATE
    -sFILESYSTEM=0 -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=0 -sEXIT_RUNTIME=1
    -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IMPORTS=[web_sleep_until_shown]
    -sASYNCIFY_IGNORE_INDIRECT
    "-sASYNCIFY_ADD=[main,StartUp*,MakePages*,show_video_bitmap,PaceAndFlip*,*FlipToScreen*,TurnFlow*,*TakeBack*,*WaitForSpaceRelease*]"
)
