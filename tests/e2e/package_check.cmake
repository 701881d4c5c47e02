# The Debian package: builds it with cpack into WORK and checks its
# metadata (dpkg-deb --info) and contents (dpkg-deb --contents), and that
# it holds every file its MANIFEST lists.
#
#   cmake -DBUILD=dir -DWORK=dir -DSOURCE=dir -DCPACK=cpack -DVERSION=x.y.z -P package_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs "${WORK}/*.deb")
list(LENGTH debs count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (${status}, ${count} packages):\n${out}${err}")
endif()

execute_process(COMMAND dpkg-deb --info ${debs} OUTPUT_VARIABLE info RESULT_VARIABLE status)
foreach(field "Package: orvandel\n" "Version: ${VERSION}\n" "Recommends: dosbox\n"
    "Section: otherosfs\n" "Architecture: ")
  string(FIND "${info}" " ${field}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control lacks '${field}':\n${info}")
  endif()
endforeach()
string(REGEX MATCH "\n Depends: [^\n]*" depends "${info}")
foreach(library libc6 libstdc\\+\\+6 libsdl2-2\\.0-0 libvterm0 libpng16-16 libncurses)
  if(NOT depends MATCHES "[ ,]${library}")
    message(FATAL_ERROR "the package does not depend on ${library}:${depends}")
  endif()
endforeach()
if(depends MATCHES "dosbox|-dev")
  message(FATAL_ERROR "DOSBox is recommended, and nothing for building is needed:${depends}")
endif()

execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE status)
foreach(path usr/bin/orvandel usr/bin/orvandelf usr/share/applications/orvandel.desktop
    usr/share/icons/hicolor/48x48/apps/orvandel.png usr/share/man/man1/orvandel.1
    usr/share/orvandel/MANIFEST usr/share/orvandel/DESKTOP/ usr/share/doc/orvandel/FONTS.md
    usr/share/doc/orvandel/copyright)
  string(FIND "${contents}" " ./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks /${path}:\n${contents}")
  endif()
endforeach()
if(contents MATCHES " \\./usr/bin/orvandel\n" AND NOT contents MATCHES "-rwxr-xr-x [^\n]* \\./usr/bin/orvandel\n")
  message(FATAL_ERROR "/usr/bin/orvandel is not executable:\n${contents}")
endif()

# Every file the MANIFEST lists is in the package, so an installed run can
# lay out its runtime directory from it.
execute_process(COMMAND dpkg-deb -x ${debs} "${WORK}/root" RESULT_VARIABLE status)
file(STRINGS "${WORK}/root/usr/share/orvandel/MANIFEST" lines)
list(LENGTH lines listed)
if(listed LESS 10)
  message(FATAL_ERROR "the MANIFEST lists only ${listed} lines")
endif()
foreach(line IN LISTS lines)
  if(line MATCHES "^F [0-9a-f]+ (.+)$" OR line MATCHES "^D (.+)$")
    if(NOT EXISTS "${WORK}/root/usr/share/orvandel/${CMAKE_MATCH_1}")
      message(FATAL_ERROR "the MANIFEST lists ${CMAKE_MATCH_1}, which the package lacks")
    endif()
  elseif(NOT line MATCHES "^orvandel ${VERSION}$")
    message(FATAL_ERROR "a MANIFEST line is malformed: '${line}'")
  endif()
endforeach()
# The copyright file is the one the suite checks (install_copyright_...).
file(READ "${WORK}/root/usr/share/doc/orvandel/copyright" shipped_copyright)
file(READ "${SOURCE}/cmake/debian-copyright" source_copyright)
if(NOT shipped_copyright STREQUAL source_copyright)
  message(FATAL_ERROR "the package's copyright file is not cmake/debian-copyright")
endif()
foreach(shipped setup.ini fileassc.dat normal.cur FONTS/VGA.FON COMMAND.COM SCRNSVRS/STARS.EXE)
  if(NOT EXISTS "${WORK}/root/usr/share/orvandel/${shipped}")
    message(FATAL_ERROR "the package lacks /usr/share/orvandel/${shipped}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "package: ok")
