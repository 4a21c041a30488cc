# The translations: every po/*.po is a language, and none is named here, so
# that a translator's new file is all a new language needs. msgfmt checks
# each one and compiles it to share/locale/LANG/LC_MESSAGES/kandrel.mo in the
# build tree, where the build tree's program finds it as the installed one
# finds its own, in share/locale beside its folder
# (platform/LanguageGettext.cpp). Where the toolchain has no gettext (Windows,
# the browser) the compiled catalogues become part of the program, the
# source of its own table (catalogue_table, platform/LanguageTable.cpp).
include(GNUInstallDirs)
find_program(KANDREL_MSGFMT msgfmt REQUIRED)
find_program(KANDREL_MSGEXEC msgexec REQUIRED)
find_program(KANDREL_MSGGREP msggrep REQUIRED)
file(GLOB kandrel_po_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(kandrel_mo_files "")
set(kandrel_message_lists "")
foreach(po ${kandrel_po_files})
    get_filename_component(name ${po} NAME_WE)
    set(folder ${PROJECT_BINARY_DIR}/share/locale/${name}/LC_MESSAGES)
    # Only the program's own messages: the catalogue also holds the page's,
    # the desktop entry's and the manual page's, which the program never
    # asks for, and where it is built into the program (the page's) every
    # byte is one more for every visitor.
    set(own ${PROJECT_BINARY_DIR}/catalogues/${name}.program.po)
    add_custom_command(OUTPUT ${folder}/kandrel.mo
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${PROJECT_BINARY_DIR}/catalogues
        COMMAND ${KANDREL_MSGGREP} -N board/* -N effects/* -N game/* -N platform/* -o ${own}
                ${po}
        COMMAND ${KANDREL_MSGFMT} --check --no-hash -o ${folder}/kandrel.mo ${own}
        DEPENDS ${po} VERBATIM)
    list(APPEND kandrel_mo_files ${folder}/kandrel.mo)
    # Every message of the catalogue as the translator wrote it, for the test
    # that the own table gives what gettext gives.
    set(list ${PROJECT_BINARY_DIR}/catalogues/${name}.messages)
    add_custom_command(OUTPUT ${list}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/catalogues
        COMMAND ${CMAKE_COMMAND} -DMSGEXEC=${KANDREL_MSGEXEC} -DPO=${own} -DOUTPUT=${list}
                -P ${PROJECT_SOURCE_DIR}/cmake/CatalogueMessages.cmake
        DEPENDS ${folder}/kandrel.mo ${PROJECT_SOURCE_DIR}/cmake/CatalogueMessages.cmake VERBATIM)
    list(APPEND kandrel_message_lists ${list})
    # The package's /usr/share/locale.
    if(NOT WIN32 AND NOT EMSCRIPTEN)
        install(FILES ${folder}/kandrel.mo
                DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${name}/LC_MESSAGES)
    endif()
endforeach()
add_custom_target(catalogues ALL DEPENDS ${kandrel_mo_files})
add_custom_target(catalogue_messages DEPENDS ${kandrel_message_lists})

string(REPLACE ";" "|" kandrel_mo_list "${kandrel_mo_files}")
set(kandrel_table ${PROJECT_BINARY_DIR}/catalogues/CatalogueTable.cpp)
add_custom_command(OUTPUT ${kandrel_table}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${kandrel_mo_list}" -DOUTPUT=${kandrel_table}
            -P ${PROJECT_SOURCE_DIR}/cmake/CatalogueTable.cmake
    DEPENDS ${kandrel_mo_files} ${PROJECT_SOURCE_DIR}/cmake/CatalogueTable.cmake VERBATIM)
add_library(catalogue_table STATIC ${kandrel_table})
target_include_directories(catalogue_table PUBLIC ${PROJECT_SOURCE_DIR}/platform)
# The table's rule needs the compiled catalogues: made once, by their own
# target, and not a second time at once by the table's (make runs the rules
# of two targets side by side).
add_dependencies(catalogue_table catalogues)
