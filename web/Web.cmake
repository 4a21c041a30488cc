# The game for the browser: kandrel.js, its worker script and kandrel.wasm,
# which web/index.html and web/page.js load. Included from game/CMakeLists.txt
# when building with Emscripten (scripts/web.sh).
#  - main runs on a thread of its own (PROXY_TO_PTHREAD), so its blocking frame
#    loop never holds up the page; the page's thread only copies frames and
#    passes input on. Its pool has a worker ready for each of the program's
#    threads: main, the library's timer and input threads, the computer's
#    worker, and one to spare: the computer's worker for one move can start
#    before the page's thread has taken back the worker of the move before
#    (a whole game in the page's tests once needed the fifth). None waits
#    for the browser to start a worker; the page hands them all kandrel.js,
#    fetched once.
#  - The memory is fixed: growing shared memory would slow every access from
#    JavaScript, and the game needs far less.
#  - EXIT_RUNTIME: when main returns (Esc) the page hears of it (onExit).
#  - No file system: the game reads and writes no files, and its lines on
#    standard error still reach the page; kandrel.js is half the size.
target_link_options(kandrel PRIVATE
    -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=5 -sFILESYSTEM=0
    -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=0
    -sEXIT_RUNTIME=1 -sENVIRONMENT=web,worker
)
