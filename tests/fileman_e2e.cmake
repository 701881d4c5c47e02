# End-to-end run of the file manager's navigation keys and its command
# prompt, in a copy of the runtime directory; the script carries its checks.
add_test(NAME e2e_fileman_window
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
          -DNAME=fileman_window -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileman_window.txt
          -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/journey_check.cmake)
