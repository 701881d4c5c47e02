# Runs orvandel in a copy of the runtime directory with a script and checks
# the exit status and the text screens the script saved.
#
#   cmake -DBINARY=... -DRUNTIME=dir -DNAME=... -DSCRIPT=file
#         -DTEXT=file "-DEXPECT=a;b" -P apps_check.cmake
#
# A stand-in program SHOWARGS (listed by DOS as SHOWARGS.EXE) is added; it
# prints its arguments and its working directory. C: is the work directory.
cmake_minimum_required(VERSION 3.25)

set(work "${CMAKE_CURRENT_BINARY_DIR}/apps-e2e-work/${NAME}")
include(${CMAKE_CURRENT_LIST_DIR}/runtime_copy.cmake)
fresh_runtime_copy("${work}")
file(MAKE_DIRECTORY "${work}/DATA")
file(WRITE "${work}/SHOWARGS" "#!/bin/sh\necho \"args: $*\"\necho \"cwd: $(basename \"$(pwd)\")\"\n")
file(CHMOD "${work}/SHOWARGS" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND "${BINARY}" --headless --drive "C=${work}" --script "${SCRIPT}"
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: exit status ${status}\n${err}")
endif()
if(TEXT)
  if(NOT EXISTS "${work}/${TEXT}")
    message(FATAL_ERROR "${NAME}: ${TEXT} was not written")
  endif()
  file(READ "${work}/${TEXT}" screen)
  foreach(want IN LISTS EXPECT)
    string(FIND "${screen}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${NAME}: the text screen lacks \"${want}\":\n${screen}")
    endif()
  endforeach()
endif()
message(STATUS "${NAME}: ok")
