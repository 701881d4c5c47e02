# Runs orvandel in a copy of the runtime directory and checks its screen.
#
#   cmake -DBINARY=... -DRUNTIME=dir -DNAME=... -DSCRIPT=file [-DSETUP=file]
#         -DPGM=file "-DPGM_HEADER=P5 W H MAX" -DBACKGROUND=byte -P fonts_run.cmake
#
# SETUP replaces the runtime's setup.ini. The screen must show the desktop
# colour BACKGROUND and, over it, the cursor's black (value 0) pixels.
cmake_minimum_required(VERSION 3.25)

set(work "${CMAKE_CURRENT_BINARY_DIR}/e2e-work/${NAME}")
include(${CMAKE_CURRENT_LIST_DIR}/runtime_copy.cmake)
fresh_runtime_copy("${work}")

execute_process(COMMAND "${BINARY}" --headless --script "${SCRIPT}" WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: exit status ${status}\nstderr:\n${err}")
endif()

foreach(file ${PGM} ${PNG})
  if(NOT EXISTS "${work}/${file}")
    message(FATAL_ERROR "${NAME}: ${file} was not written")
  endif()
endforeach()
string(LENGTH "${PGM_HEADER}\n" header_length)
file(READ "${work}/${PGM}" header LIMIT ${header_length})
if(NOT header STREQUAL "${PGM_HEADER}\n")
  message(FATAL_ERROR "${NAME}: PGM header \"${header}\", expected \"${PGM_HEADER}\"")
endif()
file(READ "${work}/${PGM}" pixels OFFSET ${header_length} HEX)
math(EXPR want "${BACKGROUND}" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING "${want}" 2 -1 want)
string(LENGTH "${want}" want_length)
if(want_length EQUAL 1)
  set(want "0${want}")
endif()
string(REGEX MATCHALL "(..)" cells "${pixels}")
list(FILTER cells INCLUDE REGEX "^${want}$")
list(LENGTH cells background)
string(LENGTH "${pixels}" hex_length)
math(EXPR total "${hex_length} / 2")
math(EXPR half "${total} / 2")
if(background LESS half)
  message(FATAL_ERROR "${NAME}: only ${background} of ${total} pixels show the desktop colour")
endif()
string(REGEX MATCHALL "(..)" all "${pixels}")
list(FILTER all INCLUDE REGEX "^00$")
list(LENGTH all dark)
if(dark LESS 10)
  message(FATAL_ERROR "${NAME}: no cursor on the screen (${dark} black pixels)")
endif()
message(STATUS "${NAME}: ok (${background} desktop, ${dark} black of ${total} pixels)")
