# The window module as the program finds it: not at all (a program alone,
# asked for a window, says so and ends with status 2), and in the installed
# layout (bin/ and the library directory beside it), where the program loads
# it and opens its window (on SDL's dummy drivers: no display is needed).
#
#   cmake -DPROGRAM=file -DMODULE=file -DMODULE_DIR=rel -DRUNTIME=dir -DWORK=dir -P window_module_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/alone" "${WORK}/tree/bin" "${WORK}/tree/bin/${MODULE_DIR}" "${WORK}/c"
     "${WORK}/home")
file(WRITE "${WORK}/exit.txt" "key ESC\nkey ENTER\n")
file(COPY "${PROGRAM}" DESTINATION "${WORK}/alone")
file(COPY "${PROGRAM}" DESTINATION "${WORK}/tree/bin")
file(COPY "${MODULE}" DESTINATION "${WORK}/tree/bin/${MODULE_DIR}")
get_filename_component(name "${PROGRAM}" NAME)

function(run_windowed program)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "HOME=${WORK}/home"
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            "XDG_CONFIG_HOME=${WORK}/home/.config" "XDG_DATA_HOME=${WORK}/home/.local/share"
            "${program}" --script "${WORK}/exit.txt" --runtime "${RUNTIME}" --drive "C=${WORK}/c"
    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  set(run_status "${status}" PARENT_SCOPE)
  set(run_stderr "${err}" PARENT_SCOPE)
endfunction()

run_windowed("${WORK}/alone/${name}")
if(NOT run_status EQUAL 2 OR NOT run_stderr MATCHES "orvandel-sdl\\.so is not installed")
  message(FATAL_ERROR "without the module: status ${run_status}, said:\n${run_stderr}")
endif()

run_windowed("${WORK}/tree/bin/${name}")
if(NOT run_status EQUAL 0 OR run_stderr MATCHES "orvandel-sdl|no display")
  message(FATAL_ERROR "with the module installed: status ${run_status}, said:\n${run_stderr}")
endif()
