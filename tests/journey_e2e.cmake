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
