# kandrel.exe's resources (included by game/CMakeLists.txt when building for
# Windows): the icon group `allegro_icon`, drawn at build time from
# game/kandrel.svg; the version resource, from project(... VERSION ...) and
# packaging/copyright; and the manifest. No picture is kept in the repository.
enable_language(RC)

find_program(KANDREL_RSVG_CONVERT rsvg-convert)
find_program(KANDREL_ICOTOOL icotool)
if(NOT KANDREL_RSVG_CONVERT OR NOT KANDREL_ICOTOOL)
    message(FATAL_ERROR "The Windows icon needs rsvg-convert and icotool "
                        "(Debian packages librsvg2-bin and icoutils)")
endif()

# The sizes that Explorer, the title bar and the task bar ask for. The 256 px
# image is kept as PNG inside the .ico, as Windows expects of that size.
set(ico ${CMAKE_CURRENT_BINARY_DIR}/kandrel.ico)
set(svg ${PROJECT_SOURCE_DIR}/game/kandrel.svg)
set(pngs "")
foreach(size 16 32 48 256)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/kandrel-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${KANDREL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
        DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
endforeach()
list(GET pngs 3 png256)
list(REMOVE_AT pngs 3)
add_custom_command(OUTPUT ${ico}
    COMMAND ${KANDREL_ICOTOOL} -c -o ${ico} ${pngs} -r ${png256}
    DEPENDS ${pngs} ${png256} VERBATIM)

# The copyright line as the package states it, e.g. "2026 the Kandrel authors".
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright " KANDREL_COPYRIGHT "${copyright}")
set(KANDREL_PUBLISHER "The Kandrel authors")
# Windows counts versions in four numbers: 1.0.0 is 1,0,0,0.
set(KANDREL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KANDREL_VERSION_QUAD
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(KANDREL_ICO ${ico})
set(KANDREL_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/kandrel.manifest)
configure_file(${PROJECT_SOURCE_DIR}/windows/kandrel.manifest ${KANDREL_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/windows/kandrel.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/kandrel.rc @ONLY)

target_sources(kandrel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/kandrel.rc)
# windres reads these two files by name: rebuild the resources when they change.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kandrel.rc PROPERTIES
    OBJECT_DEPENDS "${ico};${KANDREL_MANIFEST}")
