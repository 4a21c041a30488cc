# The game for the browser: kandrel.js, its worker script and kandrel.wasm,
# which web/index.html and web/page.js load. Included from game/CMakeLists.txt
# when building with Emscripten (scripts/web.sh).
#  - main runs on a thread of its own (PROXY_TO_PTHREAD), so its blocking frame
#    loop never holds up the page; the page's thread only copies frames and
#    passes input on. Its pool has a worker ready for each of the program's
#    threads: main, the library's timer and input threads, and the computer's
#    worker. None waits for the browser to start a worker, and none is loaded
#    that the game never uses. The computer's worker for one move starts
#    after the one before it has been joined, and the pool has that one's
#    worker back by then: the page's thread hears of the join before the
#    start, as both reach it as messages from main's thread, in order.
#  - The memory is fixed: growing shared memory would slow every access from
#    JavaScript, and the game needs far less.
#  - EXIT_RUNTIME: when main returns (Esc) the page hears of it (onExit).
target_link_options(kandrel PRIVATE
    -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=4
    -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=0
    -sEXIT_RUNTIME=1 -sENVIRONMENT=web,worker
)
