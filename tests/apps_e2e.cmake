# The built-in applications and the companions: the companions' library for
# its unit test, and end-to-end runs of the built program in its runtime
# directory.
if(TARGET companions_test)
  target_link_libraries(companions_test PRIVATE orv_companion)
endif()

set(APPS_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
function(orvandel_apps_e2e name)
  add_test(NAME e2e_apps_${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
            -DNAME=${name} -DSCRIPT=${APPS_E2E_DIR}/apps_${name}.txt ${ARGN}
            -P ${APPS_E2E_DIR}/apps_check.cmake)
endfunction()

orvandel_apps_e2e(run_dialog -DTEXT=run.txt
  "-DEXPECT=args: one two;cwd: DATA;Press any key to return to shell.")
