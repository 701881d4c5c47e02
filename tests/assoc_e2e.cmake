# End-to-end run of opening and viewing files from the file manager, in a
# copy of the runtime directory; the script carries its own checks.
add_test(NAME e2e_fileman_assoc
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
          -DNAME=fileman_assoc -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileman_assoc.txt
          "-DPROGRAMS=MARKER=$<TARGET_FILE:orv_test_marker>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/journey_check.cmake)
