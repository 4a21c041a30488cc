# The Debian package (scripts/package.sh): everything the package holds beyond
# the program and the SVG icon (game/CMakeLists.txt), and the settings CPack's
# DEB generator needs. Only a build with KANDREL_PACKAGE=ON includes this file.
include(GNUInstallDirs)

# AppStream wants the desktop entry named after the component's id.
set(KANDREL_APP_ID org.kandrel.Kandrel)
set(KANDREL_MAINTAINER "The Kandrel authors <authors@kandrel.invalid>")

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/packaging)
set(icon ${PROJECT_SOURCE_DIR}/game/kandrel.svg)
set(generated)

# The PNG icons are drawn from the one SVG, so the two can never disagree.
foreach(size 48 64 128)
    set(png ${staged}/icons/${size}x${size}/kandrel.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon}
        DEPENDS ${icon}
        COMMENT "Rendering the ${size} px icon")
    list(APPEND generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The languages are the catalogues in po/, and nothing else names them: a new
# po/xx.po translates the desktop entry, the metadata and the manual page.
find_program(MSGFMT msgfmt REQUIRED)
find_program(PO4A_TRANSLATE po4a-translate REQUIRED)
find_program(SED sed REQUIRED)
file(GLOB catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(translated_languages)
set(staged_catalogues)
foreach(po ${catalogues})
    get_filename_component(language ${po} NAME_WE)
    list(APPEND translated_languages ${language})
    # msgfmt's --desktop and --xml read every language of a folder at once,
    # named in its LINGUAS: the catalogues are copied into one of the build's.
    add_custom_command(OUTPUT ${staged}/po/${language}.po
        COMMAND ${CMAKE_COMMAND} -E copy ${po} ${staged}/po/${language}.po
        DEPENDS ${po})
    list(APPEND staged_catalogues ${staged}/po/${language}.po)
endforeach()
list(JOIN translated_languages "\n" linguas)
file(CONFIGURE OUTPUT ${staged}/po/LINGUAS CONTENT "${linguas}\n")

# The desktop entry and the AppStream metadata, each with every language's
# words beside the English (Name[de]=..., <summary xml:lang="de">).
set(desktop_entry ${staged}/${KANDREL_APP_ID}.desktop)
set(metainfo ${staged}/${KANDREL_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${desktop_entry}
    COMMAND ${MSGFMT} --desktop --template=${PROJECT_SOURCE_DIR}/game/kandrel.desktop
            -d ${staged}/po -o ${desktop_entry}
    DEPENDS ${PROJECT_SOURCE_DIR}/game/kandrel.desktop ${staged_catalogues} ${staged}/po/LINGUAS
    COMMENT "Translating the desktop entry")
add_custom_command(OUTPUT ${metainfo}
    COMMAND ${MSGFMT} --xml --template=${packaging}/${KANDREL_APP_ID}.metainfo.xml
            -d ${staged}/po -o ${metainfo}
    DEPENDS ${packaging}/${KANDREL_APP_ID}.metainfo.xml ${staged_catalogues}
            ${staged}/po/LINGUAS
    COMMENT "Translating the AppStream metadata")
list(APPEND generated ${desktop_entry} ${metainfo})

# Debian wants manual pages and changelogs compressed, without a time stamp
# (-n) so that the same sources give the same package. Each language's page
# is the English one translated by po4a, every paragraph of it: one that a
# catalogue lacks stays English (-k 0), as the program's lines do, where
# po4a's own threshold would leave the whole page out.
configure_file(${packaging}/kandrel.6.in ${staged}/kandrel.6 @ONLY)
set(pages "${staged}/kandrel.6|kandrel.6.gz")
foreach(language ${translated_languages})
    set(page ${staged}/${language}/kandrel.6)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/${language}
        COMMAND ${PO4A_TRANSLATE} -f man -M UTF-8 -L UTF-8 -k 0 -m ${packaging}/kandrel.6.in
                -p ${PROJECT_SOURCE_DIR}/po/${language}.po -l ${page}.in > /dev/null
        COMMAND ${SED} s/@PROJECT_VERSION@/${PROJECT_VERSION}/g ${page}.in > ${page}
        DEPENDS ${packaging}/kandrel.6.in ${PROJECT_SOURCE_DIR}/po/${language}.po
        COMMENT "Translating the manual page into ${language}")
    list(APPEND pages "${page}|${language}/kandrel.6.gz")
    install(FILES ${staged}/${language}/kandrel.6.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man6)
endforeach()
foreach(pair ${pages} "${packaging}/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${staged}/${to}
        COMMAND ${GZIP} -9n -c ${from} > ${staged}/${to}
        DEPENDS ${from}
        COMMENT "Compressing ${to}")
    list(APPEND generated ${staged}/${to})
endforeach()
add_custom_target(package_data ALL DEPENDS ${generated})

install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${staged}/kandrel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# GNUInstallDirs would name the folder after the project, Kandrel; Debian wants the package name.
install(FILES ${packaging}/copyright ${staged}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kandrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kandrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KANDREL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four in a row against the computer")
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Kandrel is the vertical four-in-a-row game on a board of seven columns and
six rows. You play red and move first, the computer plays blue: click a
column to drop a disc, and make an unbroken line of four in a row, a column
or a diagonal before the computer does.
The computer answers at once after a six-ply search that runs in the
background while sparks follow the mouse cursor. Space takes back a disc,
and the next click after a finished game starts a new one.]=])
# Depends comes from the libraries the program really links (dpkg-shlibdeps):
# Allegro, ATK with its AT-SPI bridge for a screen reader, GLib, libX11 and
# the C++ runtime. The screen reader itself is the player's choice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS orca)
set(CPACK_STRIP_FILES ON)
# Debian's policy: directories 0755, control files 0644. CMake 3.25's DEB
# generator still gives the folders of the package's tree the umask's modes
# (0700 under umask 077): scripts/package.sh builds with umask 022.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
