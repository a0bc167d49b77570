# Installation and the Debian package (scripts/package.sh): the viewer and nuvoviewer-cli, their
# manual pages and the bash completion (written by the programs at build time from the tables
# their --help comes from), the desktop entry, icons, AppStream metadata, copyright and changelog.

set(NV_DEBIAN_REVISION 1)
set(NV_MAINTAINER "NuvoViewer developers <nuvoviewer@users.noreply.github.com>")
set(NV_HOMEPAGE "https://github.com/nuvoviewer/nuvoviewer")
set(NV_DESKTOP_ID io.github.nuvoviewer.NuvoViewer)

# The version is the project's: the Debian changelog and the metadata's newest release must name
# it, so a new version cannot leave them behind.
set(_nv_changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
set(_nv_metainfo ${CMAKE_SOURCE_DIR}/resources/desktop/${NV_DESKTOP_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_nv_changelog} ${_nv_metainfo})
string(REPLACE "." "\\." _nv_version_re "${PROJECT_VERSION}")
file(STRINGS ${_nv_changelog} _nv_top LIMIT_COUNT 1)
if(NOT _nv_top MATCHES "^nuvoviewer \\(${_nv_version_re}-${NV_DEBIAN_REVISION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${_nv_top}\": its newest entry must be "
        "version ${PROJECT_VERSION}-${NV_DEBIAN_REVISION}")
endif()
file(READ ${_nv_metainfo} _nv_meta)
if(NOT _nv_meta MATCHES "<release version=\"${_nv_version_re}\"")
    message(FATAL_ERROR "${NV_DESKTOP_ID}.metainfo.xml: the first release must be "
        "${PROJECT_VERSION}")
endif()

# Everything installed is readable by all, whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and completion. A sanitizer build writes them too (its tests read them); leaks at
# exit mean nothing there.
set(NV_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${NV_DOCS_DIR})
set(_nv_run ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
add_custom_command(
    OUTPUT ${NV_DOCS_DIR}/nuvoviewer-cli.1 ${NV_DOCS_DIR}/nuvoviewer-cli.1.gz
        ${NV_DOCS_DIR}/nuvoviewer-cli.bash
    COMMAND ${_nv_run} $<TARGET_FILE:nuvoviewer-cli> --manpage > nuvoviewer-cli.1
    COMMAND gzip -9nc nuvoviewer-cli.1 > nuvoviewer-cli.1.gz
    COMMAND ${_nv_run} $<TARGET_FILE:nuvoviewer-cli> --bash-completion > nuvoviewer-cli.bash
    DEPENDS nuvoviewer-cli
    WORKING_DIRECTORY ${NV_DOCS_DIR}
    COMMENT "Writing the manual page and the bash completion of nuvoviewer-cli"
    VERBATIM)
set(_nv_docs ${NV_DOCS_DIR}/nuvoviewer-cli.1.gz ${NV_DOCS_DIR}/nuvoviewer-cli.bash)
if(NV_BUILD_UI)
    add_custom_command(
        OUTPUT ${NV_DOCS_DIR}/nuvoviewer.1 ${NV_DOCS_DIR}/nuvoviewer.1.gz
        COMMAND ${_nv_run} $<TARGET_FILE:nuvoviewer> --manpage > nuvoviewer.1
        COMMAND gzip -9nc nuvoviewer.1 > nuvoviewer.1.gz
        DEPENDS nuvoviewer
        WORKING_DIRECTORY ${NV_DOCS_DIR}
        COMMENT "Writing the manual page of nuvoviewer"
        VERBATIM)
    list(APPEND _nv_docs ${NV_DOCS_DIR}/nuvoviewer.1.gz)
endif()
add_custom_command(
    OUTPUT ${NV_DOCS_DIR}/changelog.Debian.gz
    COMMAND gzip -9nc ${_nv_changelog} > changelog.Debian.gz
    DEPENDS ${_nv_changelog}
    WORKING_DIRECTORY ${NV_DOCS_DIR}
    VERBATIM)
list(APPEND _nv_docs ${NV_DOCS_DIR}/changelog.Debian.gz)
add_custom_target(nv_docs ALL DEPENDS ${_nv_docs})

install(TARGETS nuvoviewer-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NV_DOCS_DIR}/nuvoviewer-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${NV_DOCS_DIR}/nuvoviewer-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME nuvoviewer-cli)
install(FILES packaging/copyright ${NV_DOCS_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nuvoviewer)
if(NV_BUILD_UI)
    install(TARGETS nuvoviewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${NV_DOCS_DIR}/nuvoviewer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES resources/desktop/${NV_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_nv_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES resources/icon/hicolor/${size}x${size}/nuvoviewer.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# The package. Its library dependencies come from dpkg-shlibdeps; what the viewer opens at run
# time by name is listed here: the fonts its windows and report name and Leaflet for the map.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvoviewer)
set(CPACK_PACKAGE_VENDOR "NuvoViewer developers")
set(CPACK_PACKAGE_CONTACT "${NV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${NV_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NV_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for two-camera dash camera recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "NuvoViewer reads the memory card of a two-camera car video recorder (a dash
camera). It lists the recordings by kind and start time, groups them into trips
and plays the front and rear camera in step with their sound, with the position
on a map, the speed, distance and the G-sensor curve that the recorder logged.
Bookmarks and memos are kept on the card; frames can be saved, a report
printed, clips exported, evidence packages built and recordings cut short by a
power loss recovered.

The command-line tool nuvoviewer-cli does the same work without windows.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation2, fonts-nanum, fonts-dejavu-core, libjs-leaflet")
# Decoding on the graphics card; software decoding without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "va-driver-all")
# For a Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
