# The shell starts in "Journey Two" (DOS: D:\JOURNE~1, with D: its parent).
# SIBLING, started from the Run dialog, makes "Journey One" beside it, which
# sorts first and holds a decoy setup.ini, fileassc.dat and DATA\NOTES.XYZ;
# a fresh name table would give it JOURNE~1. Afterwards the programs must
# have run in "Journey Two", and only its own files were read and written.
#
#   cmake -DBINARY=... -DRUNTIME=dir -DNAME=... -DSCRIPT=file -DMARKER=program
#         -P stable_names_check.cmake
cmake_minimum_required(VERSION 3.25)

set(home "${CMAKE_CURRENT_BINARY_DIR}/e2e-work/${NAME}")
set(work "${home}/Journey Two")
set(decoy "${home}/Journey One")
set(c_drive "${home}-c")  # an empty C:, so that D: holds the start-up directory
file(REMOVE_RECURSE "${home}" "${c_drive}")
file(MAKE_DIRECTORY "${c_drive}")
include(${CMAKE_CURRENT_LIST_DIR}/runtime_copy.cmake)
fresh_runtime_copy("${work}")

function(program name text)
  file(WRITE "${work}/${name}" "${text}")
  file(CHMOD "${work}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
file(READ "${work}/setup.ini" setup)
string(REGEX REPLACE "^([^\n]*\n[^\n]*\n)[^\n]*" "\\19" decoy_setup "${setup}")
program(SIBLING "#!/bin/sh
mkdir \"../Journey One\" \"../Journey One/DATA\"
printf '%s' '${decoy_setup}' > \"../Journey One/setup.ini\"
printf 'XYZ DECOY.EXE\\n' > \"../Journey One/fileassc.dat\"
printf 'decoy notes' > \"../Journey One/DATA/NOTES.XYZ\"
printf '#!/bin/sh\\necho decoy >> \"%s/DECOY.TXT\"\\n' \"$(cd .. && pwd)\" > \"../Journey One/DECOY\"
chmod +x \"../Journey One/DECOY\"
")
program(SHOWCWD "#!/bin/sh\necho \"cwd: $(pwd)\" > '${home}/cwd.txt'\n")
file(COPY_FILE "${MARKER}" "${work}/MARKER")
file(CHMOD "${work}/MARKER" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${work}/fileassc.dat" "XYZ MARKER.EXE\n")
file(WRITE "${work}/DATA/NOTES.XYZ" "notes")

execute_process(
  COMMAND "${BINARY}" --headless --drive "C=${c_drive}" --drive "D=${home}" --script "${SCRIPT}"
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 120)
set(failures "")
if(NOT status EQUAL 0)
  string(APPEND failures "  exit status ${status}: ${err}\n")
endif()
if(NOT IS_DIRECTORY "${decoy}")
  string(APPEND failures "  SIBLING made no \"Journey One\"\n")
endif()

function(expect file pattern what)
  if(NOT EXISTS "${file}")
    string(APPEND failures "  ${what}: ${file} is missing\n")
  else()
    file(READ "${file}" text)
    if(NOT text MATCHES "${pattern}")
      string(APPEND failures "  ${what}: ${file} holds:\n${text}\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
expect("${home}/cwd.txt" "cwd: [^\n]*/Journey Two" "the program's working directory")
# PREFTOOL changed the second value from 1 to 2 in the shell's own file.
# (PREFTOOL writes DOS line ends.)
string(REGEX MATCH "^([^\n]*)\n[^\n]*\n([^\n]*)\n" first "${setup}")
expect("${work}/setup.ini" "^${CMAKE_MATCH_1}\r?\n2\r?\n${CMAKE_MATCH_2}\r?\n" "the shell's setup.ini, edited")
expect("${decoy}/setup.ini" "^9\n|\n9\n" "the decoy setup.ini")
file(READ "${decoy}/setup.ini" decoy_after)
if(NOT decoy_after STREQUAL decoy_setup)
  string(APPEND failures "  the decoy setup.ini was written\n")
endif()
expect("${work}/MARKER.TXT" "^ran [^\n]*/Journey Two/DATA/NOTES.XYZ\n$" "the association of the shell's fileassc.dat")
foreach(stray "${home}/DECOY.TXT" "${decoy}/MARKER.TXT" "${decoy}/cwd.txt")
  if(EXISTS "${stray}")
    string(APPEND failures "  ${stray} was written\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${NAME}:\n${failures}")
endif()
message(STATUS "${NAME}: ok")
