# The real SDL window under Xvfb, driven with xdotool (skipped without Xvfb).
# window_test(NAME SCRIPT CHECKER [ARG...]): one such run of smoke/SCRIPT
# with the program, its runtime directory and smoke/CHECKER (NONE for a test
# that reads no picture); one at a time, since they share the display's
# resources.
function(window_test name script checker)
  set(checker_path ${CMAKE_CURRENT_SOURCE_DIR}/smoke/${checker})
  if(checker STREQUAL "NONE")
    set(checker_path)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/${script}
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR} ${checker_path} ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
  # The X11, D-Bus and driver libraries SDL loads keep blocks until exit by
  # design (some from modules already unloaded, which no suppression can
  # name); the window's own code is covered by leak checks everywhere else.
  if(ORVANDEL_SANITIZE)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
endfunction()

if(ORVANDEL_WITH_SDL)
  window_test(smoke_sdl_window run_smoke.sh check_xwd.py)
  # A mode trip, a click on the minimised row and fullscreen, with no window
  # manager.
  window_test(smoke_sdl_input run_input.sh xwd_pixels.py)
  # The same with a window manager, whose job fullscreen then is.
  window_test(smoke_sdl_input_wm run_input.sh xwd_pixels.py openbox)
  # The screensaver ends on Shift alone and on motion, not on its own start.
  window_test(smoke_sdl_saver run_saver.sh xwd_pixels.py)
  # A start that fails shows why in a window of its own, never headless.
  window_test(smoke_start_error run_start_error.sh NONE)
  # A DOS program inside the window, on two screen sizes, with and without
  # a window manager.
  if(NASM_EXECUTABLE)
    foreach(screen 1280x960 1024x768)
      window_test(smoke_dos_window_${screen} run_dos_window.sh xwd_pixels.py
                  ${ORV_TEST_DOS_DIR}/FILL.COM ${screen})
      window_test(smoke_dos_window_${screen}_wm run_dos_window.sh xwd_pixels.py
                  ${ORV_TEST_DOS_DIR}/FILL.COM ${screen} openbox)
      # DOSBox's start through COMMAND.COM is several processes deep: alone
      # on the machine, so the fuzzers and the other suites beside a test
      # never stretch it past the test's waits.
      set_tests_properties(smoke_dos_window_${screen} smoke_dos_window_${screen}_wm PROPERTIES
        RUN_SERIAL TRUE TIMEOUT 180)
    endforeach()
  endif()
endif()
