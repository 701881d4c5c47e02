# Runs orvandel in a copy of the runtime directory with a DATA directory
# (NOTE.TXT and an empty TREE), C: mapped to it, and checks what the script
# left on disk.
#
#   cmake -DBINARY=... -DRUNTIME=dir -DSCRIPT=file "-DPRESENT=a;b" "-DABSENT=c" -P fileops_check.cmake
cmake_minimum_required(VERSION 3.25)

set(work "${CMAKE_CURRENT_BINARY_DIR}/fileops-e2e-work")
include(${CMAKE_CURRENT_LIST_DIR}/runtime_copy.cmake)
fresh_runtime_copy("${work}")
file(MAKE_DIRECTORY "${work}/DATA/TREE")
file(WRITE "${work}/DATA/NOTE.TXT" "a note\n")

execute_process(COMMAND "${BINARY}" --headless --drive "C=${work}" --script "${SCRIPT}"
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}\n${err}")
endif()
foreach(path IN LISTS PRESENT)
  if(NOT EXISTS "${work}/${path}")
    message(FATAL_ERROR "${path} is missing")
  endif()
endforeach()
foreach(path IN LISTS ABSENT)
  if(EXISTS "${work}/${path}")
    message(FATAL_ERROR "${path} should be gone")
  endif()
endforeach()
file(READ "${work}/DATA/TREE/MOVED.TXT" moved)
if(NOT moved STREQUAL "a note\n")
  message(FATAL_ERROR "the copy holds \"${moved}\"")
endif()
message(STATUS "fileops: ok")
