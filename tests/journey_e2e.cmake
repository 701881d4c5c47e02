# End-to-end journeys of the built program in a copy of its runtime
# directory: each script carries its own checks (e2e/check.py).
set(JOURNEY_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
function(journey_e2e name)
  e2e_check(${name} orvandel --runtime ${ORVANDEL_RUNTIME_DIR} --script ${JOURNEY_E2E_DIR}/${name}.txt
            ${ARGN})
endfunction()

journey_e2e(journey_window)
journey_e2e(desktop_startup)
journey_e2e(desktop_open_items)
journey_e2e(desktop_shortcut --program MARKER=$<TARGET_FILE:orv_test_marker>)
journey_e2e(desktop_row_cga --setup ${JOURNEY_E2E_DIR}/fonts_cga_setup.ini)
journey_e2e(desktop_clock_seconds)
journey_e2e(desktop_clock_seconds_cga --setup ${CMAKE_SOURCE_DIR}/data/setup-mode6.ini)
journey_e2e(journey_resize)
journey_e2e(preftool_mode6)

# The far-data build, where every record and string lives on the far heap,
# makes the same journeys.
foreach(name journey_window journey_resize)
  e2e_check(far_data_${name} orvandelf --runtime ${ORVANDEL_RUNTIME_DIR}
            --script ${JOURNEY_E2E_DIR}/${name}.txt)
endforeach()
