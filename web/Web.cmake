# The game for the browser, in one of its two builds, which web/page.js
# chooses between: with threads, kandrel.js, its worker script and
# kandrel.wasm; without them (KANDREL_WEB_THREADS off), kandrel-nothreads.js
# and kandrel-nothreads.wasm. Included from game/CMakeLists.txt when building
# with Emscripten (scripts/web.sh builds both).
#  - With threads, main runs on a thread of its own (PROXY_TO_PTHREAD), so its
#    blocking frame loop never holds up the page; the page's thread only
#    copies frames and passes input on. Its pool has a worker ready for each
#    of the program's threads: main, the library's timer and input threads,
#    the computer's worker, and one to spare: the computer's worker for one
#    move can start before the page's thread has taken back the worker of the
#    move before (a whole game in the page's tests once needed the fifth).
#    None waits for the browser to start a worker; the page hands them all
#    kandrel.js, fetched once.
#  - Without threads, main runs on the page's thread, and it sleeps at each
#    flip (web/allegro/wasync.c) and wherever the game sleeps
#    (platform/ClockNoThreads.cpp) through Asyncify, which can unwind and
#    rewind only the functions it has instrumented. Only those on the way from
#    main to a sleep are: the analysis finds those that call on by direct
#    calls, and the ones on the way that are called through pointers (the
#    game's FlipHook and SpaceWaitStep, Allegro's call of its driver) are
#    named below, with the game's own that the optimiser may inline into main
#    (it warns of those it did not find). Instrumenting every function that a
#    pointer could reach instead would make the wasm half as large again, and
#    slower. The computer thinks between two frames (board/Async.cpp).
#  - The memory is fixed: growing shared memory would slow every access from
#    JavaScript, and the game needs far less.
#  - EXIT_RUNTIME: when main returns (Esc) the page hears of it (onExit).
#  - No file system: the game reads and writes no files, and its lines on
#    standard error still reach the page; kandrel.js is half the size.
target_link_options(kandrel PRIVATE
    -sFILESYSTEM=0 -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=0 -sEXIT_RUNTIME=1
)
if(KANDREL_WEB_THREADS)
    target_link_options(kandrel PRIVATE
        -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=5 -sENVIRONMENT=web,worker
    )
else()
    set_target_properties(kandrel PROPERTIES OUTPUT_NAME kandrel-nothreads)
    target_link_options(kandrel PRIVATE
        -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IMPORTS=[web_sleep_until_shown]
        -sASYNCIFY_IGNORE_INDIRECT
        "-sASYNCIFY_ADD=[main,StartUp*,MakePages*,show_video_bitmap,PaceAndFlip*,*FlipToScreen*,TurnFlow*,*TakeBack*,*WaitForSpaceRelease*]"
    )
endif()
