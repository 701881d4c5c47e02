# A scripted run in a long-named start-up directory while a long-named
# sibling that sorts before it appears (e2e/stable_names_check.cmake).
add_test(NAME e2e_stable_names
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
          -DNAME=stable_names -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/e2e/stable_names.txt
          -DMARKER=$<TARGET_FILE:orv_test_marker>
          -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/stable_names_check.cmake)
