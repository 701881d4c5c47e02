# Runs orvandel once in a fresh working directory and checks what it did.
#
#   cmake -DBINARY=... -DNAME=... [-DSCRIPT=file] [-DSETUP=file] [-DARGS="a;b"]
#         -DSTATUS=n [-DSTDERR=text] [-DPGM=file -DPGM_HEADER="P5 W H MAX"
#         [-DPGM_ALL=byte [-DPGM_ROWS=n]]] -P check.cmake
#
# SCRIPT is played with --headless --script; SETUP is copied in as setup.ini.
# The run's status must be STATUS, its stderr must contain STDERR, and the
# PGM the script saved must start with PGM_HEADER and, with PGM_ALL, hold
# only that pixel value (in its first PGM_ROWS rows when that is given).
cmake_minimum_required(VERSION 3.25)

set(work "${CMAKE_CURRENT_BINARY_DIR}/e2e-work/${NAME}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
if(SETUP)
  file(COPY_FILE "${SETUP}" "${work}/setup.ini")
endif()

set(command "${BINARY}")
if(SCRIPT)
  list(APPEND command --headless --script "${SCRIPT}")
endif()
if(ARGS)
  list(APPEND command ${ARGS})
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)

if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "${NAME}: exit status ${status}, expected ${STATUS}\nstderr:\n${err}")
endif()
if(DEFINED STDERR)
  string(FIND "${err}" "${STDERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${NAME}: stderr lacks \"${STDERR}\":\n${err}")
  endif()
endif()
if(PGM)
  if(NOT EXISTS "${work}/${PGM}")
    message(FATAL_ERROR "${NAME}: ${PGM} was not written")
  endif()
  string(LENGTH "${PGM_HEADER}\n" header_length)
  file(READ "${work}/${PGM}" header LIMIT ${header_length})
  if(NOT header STREQUAL "${PGM_HEADER}\n")
    message(FATAL_ERROR "${NAME}: PGM header \"${header}\", expected \"${PGM_HEADER}\"")
  endif()
  if(DEFINED PGM_ALL)
    if(DEFINED PGM_ROWS)
      string(REPLACE " " ";" fields "${PGM_HEADER}")
      list(GET fields 1 width)
      math(EXPR limit "${width} * ${PGM_ROWS}")
      file(READ "${work}/${PGM}" pixels OFFSET ${header_length} LIMIT ${limit} HEX)
    else()
      file(READ "${work}/${PGM}" pixels OFFSET ${header_length} HEX)
    endif()
    string(LENGTH "${pixels}" hex_length)
    if(hex_length EQUAL 0)
      message(FATAL_ERROR "${NAME}: PGM has no pixels")
    endif()
    math(EXPR want "${PGM_ALL}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${want}" 2 -1 want)
    string(LENGTH "${want}" want_length)
    if(want_length EQUAL 1)
      set(want "0${want}")
    endif()
    string(REGEX REPLACE "${want}" "" rest "${pixels}")
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "${NAME}: PGM holds pixels other than ${PGM_ALL}")
    endif()
  endif()
endif()
message(STATUS "${NAME}: ok")
