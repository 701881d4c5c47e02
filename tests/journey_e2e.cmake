# End-to-end journeys of the built program in a copy of its runtime
# directory: each script carries its own checks (e2e/journey_check.cmake).
set(JOURNEY_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
function(journey_e2e name)
  add_test(NAME e2e_${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
            -DNAME=${name} -DSCRIPT=${JOURNEY_E2E_DIR}/${name}.txt ${ARGN}
            -P ${JOURNEY_E2E_DIR}/journey_check.cmake)
endfunction()

journey_e2e(journey_window)
journey_e2e(desktop_startup)
journey_e2e(desktop_open_items)
journey_e2e(desktop_shortcut "-DPROGRAMS=MARKER=$<TARGET_FILE:orv_test_marker>")
journey_e2e(desktop_row_cga -DSETUP=${JOURNEY_E2E_DIR}/fonts_cga_setup.ini)
journey_e2e(desktop_clock_seconds)
journey_e2e(desktop_clock_seconds_cga -DSETUP=${CMAKE_SOURCE_DIR}/data/setup-mode6.ini)
journey_e2e(journey_resize)
journey_e2e(preftool_mode6)

# The far-data build, where every record and string lives on the far heap,
# makes the same journeys.
foreach(name journey_window journey_resize)
  add_test(NAME e2e_far_data_${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandelf> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
            -DNAME=far_data_${name} -DSCRIPT=${JOURNEY_E2E_DIR}/${name}.txt
            -P ${JOURNEY_E2E_DIR}/journey_check.cmake)
endforeach()
