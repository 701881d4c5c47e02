# Installing into any prefix: the programs, the runtime defaults under
# share/orvandel (with the MANIFEST an installed run lays out and refreshes
# its per-user runtime directory from), the desktop entry, its icon and the
# man page; and the Debian package made from the same rules.
include(GNUInstallDirs)
set(ORVANDEL_SHARE ${CMAKE_INSTALL_DATADIR}/orvandel)

install(TARGETS orvandel orvandelf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module, where the installed program looks for it (relative to
# its own directory: ORVANDEL_MODULE_DIR_FROM_BIN).
if(TARGET orvandel_sdl)
  install(TARGETS orvandel_sdl LIBRARY DESTINATION ${ORVANDEL_MODULE_INSTALL_DIR})
endif()

# Whatever the build laid out in the runtime directory, except the user's
# files: those come from the sources, since a run in the build tree may have
# changed its copies.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" rt_regex "${ORVANDEL_RUNTIME_DIR}")
install(DIRECTORY ${ORVANDEL_RUNTIME_DIR}/ DESTINATION ${ORVANDEL_SHARE} USE_SOURCE_PERMISSIONS
  REGEX "^${rt_regex}/(setup\\.ini|fileassc\\.dat|DESKTOP/.+)$" EXCLUDE)
install(FILES data/setup.ini data/fileassc.dat DESTINATION ${ORVANDEL_SHARE})
install(DIRECTORY DESTINATION ${ORVANDEL_SHARE}/DESKTOP)
file(GLOB sample_shortcuts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/DESKTOP/*.LNK)
if(sample_shortcuts)
  install(FILES ${sample_shortcuts} DESTINATION ${ORVANDEL_SHARE}/DESKTOP)
endif()

# The MANIFEST last, over everything installed under share/orvandel.
if(IS_ABSOLUTE "${ORVANDEL_SHARE}")
  set(share_at "\$ENV{DESTDIR}${ORVANDEL_SHARE}")
else()
  set(share_at "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORVANDEL_SHARE}")
endif()
install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/manifest.cmake\")
orvandel_write_manifest(\"${share_at}\" \"${PROJECT_VERSION}\" \"${CMAKE_STRIP}\")")

# The desktop entry, its icon (drawn from the window icon's art) and the man page.
set(desktop_build ${CMAKE_BINARY_DIR}/desktop)
set(desktop_icons)
foreach(size 48 96)
  add_custom_command(
    OUTPUT ${desktop_build}/${size}/orvandel.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${desktop_build}/${size}
    COMMAND iconc png ${CMAKE_SOURCE_DIR}/data/icons/wndwdflt.txt ${desktop_build}/${size}/orvandel.png ${size}
    DEPENDS iconc ${CMAKE_SOURCE_DIR}/data/icons/wndwdflt.txt
    VERBATIM)
  list(APPEND desktop_icons ${desktop_build}/${size}/orvandel.png)
  install(FILES ${desktop_build}/${size}/orvandel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(orv_desktop_icons ALL DEPENDS ${desktop_icons})
set(VERSION ${PROJECT_VERSION})
configure_file(data/desktop/orvandel.1 ${desktop_build}/orvandel.1 @ONLY)
install(FILES data/desktop/orvandel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
file(WRITE ${desktop_build}/orvandelf.1 ".so man1/orvandel.1\n")
install(FILES ${desktop_build}/orvandel.1 ${desktop_build}/orvandelf.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# FONTS.md carries the licence notices of the fonts ours are made from;
# copyright (machine-readable, as Debian has it) names the project's licence
# and every font source with its notice.
install(FILES README.md docs/FONTS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES cmake/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# cpack -G DEB: the run-time libraries come from dpkg-shlibdeps; DOSBox,
# which runs real DOS programs, is recommended.
set(ORVANDEL_MAINTAINER "Orvandel maintainers <maintainers@orvandel.invalid>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME orvandel)
set(CPACK_PACKAGE_VENDOR "Orvandel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical desktop shell for DOS on a virtual PC")
set(CPACK_PACKAGE_DESCRIPTION "A desktop of icons, overlapping windows, a Run dialog, clocks, a file
manager with a text viewer and a control panel, on an emulated CGA/EGA/VGA
PC with a DOS kernel over host directories, shown in an SDL2 window.")
set(CPACK_PACKAGE_CONTACT "${ORVANDEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS dosbox)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
include(CPack)
