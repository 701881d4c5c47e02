# The real SDL window under Xvfb, driven with xdotool (skipped without Xvfb).
if(ORVANDEL_WITH_SDL)
  add_test(NAME smoke_sdl_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/run_smoke.sh
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/smoke/check_xwd.py)
  set_tests_properties(smoke_sdl_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
  # A mode trip, a click on the minimised row and fullscreen, with no window
  # manager.
  add_test(NAME smoke_sdl_input
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/run_input.sh
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/smoke/xwd_pixels.py)
  set_tests_properties(smoke_sdl_input PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
  # The same with a window manager, whose job fullscreen then is.
  add_test(NAME smoke_sdl_input_wm
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/run_input.sh
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/smoke/xwd_pixels.py openbox)
  set_tests_properties(smoke_sdl_input_wm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
  # The screensaver ends on Shift alone and on motion, not on its own start.
  add_test(NAME smoke_sdl_saver
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/run_saver.sh
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/smoke/xwd_pixels.py)
  set_tests_properties(smoke_sdl_saver PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
endif()
# The X11, D-Bus and driver libraries SDL loads keep blocks until exit by
# design (some from modules already unloaded, which no suppression can
# name); the window's own code is covered by leak checks everywhere else.
if(ORVANDEL_WITH_SDL AND ORVANDEL_SANITIZE)
  set_tests_properties(smoke_sdl_window smoke_sdl_input smoke_sdl_input_wm smoke_sdl_saver
    PROPERTIES
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
endif()
