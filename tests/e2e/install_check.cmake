# The installed program: installs the build into a temporary prefix with
# the README's command (stripped programs) and runs the installed orvandel
# headless from an empty directory with a temporary HOME (and no XDG
# variables), as a user's first and later starts. C: is a scratch tree,
# never the host root.
#
#   cmake -DBUILD=dir -DSOURCE=dir -DWORK=dir -P install_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --strip
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${err}")
endif()
foreach(installed bin/orvandel bin/orvandelf share/orvandel/MANIFEST share/orvandel/setup.ini
    share/orvandel/fileassc.dat share/orvandel/normal.cur share/orvandel/FONTS/VGA.FON
    share/orvandel/ICONS/fileman.ico share/orvandel/COMMAND.COM share/orvandel/SCRNSVRS/STARS.EXE
    share/orvandel/DESKTOP share/applications/orvandel.desktop
    share/icons/hicolor/48x48/apps/orvandel.png share/man/man1/orvandel.1
    share/doc/orvandel/copyright)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the installation lacks ${installed}")
  endif()
endforeach()

# Stripped: the programs and the companions in the runtime defaults alike
# (a debugging build's companions are ten times their stripped size).
foreach(program bin/orvandel share/orvandel/COMMAND.COM share/orvandel/SCRNSVRS/STARS.EXE)
  execute_process(COMMAND file -b "${prefix}/${program}" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "ELF" OR kind MATCHES "not stripped")
    message(FATAL_ERROR "${program} was installed unstripped: ${kind}")
  endif()
endforeach()

# Two homes: one short (its runtime directory, with the .local component,
# fits a DOS current directory) and one long (it does not, so the runtime
# directory becomes a drive of its own). That turns on the runtime
# directory's DOS form, so C: is a scratch tree standing in for the host
# root, with the homes where they would be in a machine's /tmp: the short
# one's runtime directory is C:\TMP\ORVAND~1\HOME\LOCAL~1\SHARE\ORVANDEL, as
# under the real root, and the long one's is as deep as it would be there.
set(root "${WORK}/root")
set(tmp "${root}/tmp/orvandel-install")
set(short_home "${tmp}/home")
set(long_home "${tmp}/a-home-directory-with-a-long-name/one-more-level/and-another-level/and-one-more")
set(start "${tmp}/start")
file(MAKE_DIRECTORY "${short_home}" "${long_home}" "${start}")

# Runs the installed program from the empty start directory, with a script
# that saves the screen to OUT and exits through "Exit to dos?".
function(run_installed home out)
  file(WRITE "${tmp}/script.txt" "save-pixels ${out}\nkey ESC\nkey ENTER\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME
            --unset=XDG_CACHE_HOME --unset=XDG_STATE_HOME "HOME=${home}"
            "${prefix}/bin/orvandel" --headless --drive "C=${root}" --script "${tmp}/script.txt"
    WORKING_DIRECTORY "${start}" RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  set(run_status "${status}" PARENT_SCOPE)
  set(run_stderr "${err}" PARENT_SCOPE)
  file(GLOB left LIST_DIRECTORIES true "${start}/*" "${start}/.*")
  if(left)
    message(FATAL_ERROR "the start directory is no longer empty: ${left}")
  endif()
endfunction()

function(pgm_header file var)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} was not written: ${run_stderr}")
  endif()
  file(STRINGS "${file}" header LIMIT_COUNT 1 LIMIT_INPUT 16)
  set(${var} "${header}" PARENT_SCOPE)
endfunction()

function(expect_status want what)
  if(NOT "${run_status}" STREQUAL "${want}")
    message(FATAL_ERROR "${what}: status ${run_status}, expected ${want}\n${run_stderr}")
  endif()
endfunction()

# First start: the runtime directory and the configuration file are made.
set(runtime "${short_home}/.local/share/orvandel")
run_installed("${short_home}" "${tmp}/first.pgm")
expect_status(0 "first start")
foreach(made setup.ini fileassc.dat normal.cur FONTS/VGA.FON ICONS/fileman.ico COMMAND.COM
    SCRNSVRS/STARS.EXE DESKTOP/COMMAND.LNK .orvandel-installed)
  if(NOT EXISTS "${runtime}/${made}")
    message(FATAL_ERROR "the runtime directory lacks ${made}")
  endif()
endforeach()
if(NOT EXISTS "${short_home}/.config/orvandel/orvandel.conf")
  message(FATAL_ERROR "no default configuration file was written")
endif()
if(run_stderr MATCHES "too deep")
  message(FATAL_ERROR "a short home's runtime directory became a drive:\n${run_stderr}")
endif()
pgm_header("${tmp}/first.pgm" first)

# The user's setup.ini is the one read on the next start, and stays theirs.
if(first MATCHES "^P5 640 200")
  set(setup "${SOURCE}/tests/e2e/vga_setup.ini")
  set(want "P5 640 480")
else()
  set(setup "${SOURCE}/tests/e2e/fonts_cga_setup.ini")
  set(want "P5 640 200")
endif()
file(COPY_FILE "${setup}" "${runtime}/setup.ini")
run_installed("${short_home}" "${tmp}/second.pgm")
expect_status(0 "second start")
pgm_header("${tmp}/second.pgm" second)
if(NOT second MATCHES "^${want}")
  message(FATAL_ERROR "the changed setup.ini was not read: first '${first}', then '${second}'")
endif()
file(READ "${setup}" given)
file(READ "${runtime}/setup.ini" kept)
if(NOT given STREQUAL kept)
  message(FATAL_ERROR "the user's setup.ini was overwritten")
endif()

# A bad line in the configuration file stops the start, naming file and line.
set(conf "${short_home}/.config/orvandel/orvandel.conf")
file(APPEND "${conf}" "[orvandel]\nscale = 2\nzoom = 3\n")
file(READ "${conf}" conf_text)
string(REGEX MATCHALL "\n" newlines "${conf_text}")
list(LENGTH newlines zoom_line)
run_installed("${short_home}" "${tmp}/unused.pgm")
expect_status(2 "bad configuration file")
if(NOT run_stderr MATCHES "orvandel\\.conf:${zoom_line}: unknown key 'zoom'")
  message(FATAL_ERROR "the error does not name the file and line ${zoom_line}:\n${run_stderr}")
endif()

# A long home: the runtime directory is its own drive, and the shell runs.
run_installed("${long_home}" "${tmp}/long.pgm")
expect_status(0 "start with a long home")
if(NOT run_stderr MATCHES "LOCAL~1\\\\SHARE\\\\ORVANDEL is too deep for DOS; it is drive [D-Z]:")
  message(FATAL_ERROR "the long runtime directory did not become a drive:\n${run_stderr}")
endif()
pgm_header("${tmp}/long.pgm" long)
if(NOT long STREQUAL first)
  message(FATAL_ERROR "with a long home the shipped setup.ini was not read: '${long}', not '${first}'")
endif()

execute_process(COMMAND "${prefix}/bin/orvandelf" --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^orvandel ")
  message(FATAL_ERROR "orvandelf --version: status ${status}, '${out}'")
endif()

file(REMOVE_RECURSE "${WORK}")
message(STATUS "installed run: ok")
