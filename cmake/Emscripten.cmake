# Building the program for the web: what it embeds, its glue, its link flags and where it goes.
# The game's blocking loop and its SDL_Delay run unchanged: Asyncify lets them yield to the page.
# The fetched tracks are copied into the program's memory, so it may grow. The program is a
# factory the page calls for each run, so "Play again" gets a fresh instance; the page hands it
# the audio context it opened on the player's key. yield.c gives the browser one turn a frame.
# SDL's audio calls two JavaScript helpers; they are named in a file, since CMake mangles the `$`
# of their names on a command line.
set(web_functions "${CMAKE_CURRENT_BINARY_DIR}/web-functions.txt")
file(WRITE "${web_functions}" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")
set(NORBATIKA_PLATFORM_SOURCES "${PROJECT_SOURCE_DIR}/platforms/web/yield.c")
# Level 1's track and the font are in the program; the page fetches the later tracks.
set(NORBATIKA_EMBEDDED norbatika.ttf 1.ogg)
set(NORBATIKA_TRACKS_SOURCE "${PROJECT_SOURCE_DIR}/platforms/web/tracks.cpp")
add_link_options(-sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=createNorbatika
                 -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=ccall "@${web_functions}"
                 -Wl,--wrap=emscripten_sleep)
set(CMAKE_EXECUTABLE_SUFFIX ".js")
# The program goes straight into the site's folder (WebSite.cmake completes the site around it).
set(NORBATIKA_SITE "${CMAKE_BINARY_DIR}/site")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${NORBATIKA_SITE}")
