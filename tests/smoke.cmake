# The real SDL window under Xvfb, driven with xdotool (skipped without Xvfb).
if(ORVANDEL_WITH_SDL)
  add_test(NAME smoke_sdl_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke/run_smoke.sh
            $<TARGET_FILE:orvandel> ${ORVANDEL_RUNTIME_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/smoke/check_xwd.py)
  set_tests_properties(smoke_sdl_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90
    RESOURCE_LOCK x_display)
endif()
