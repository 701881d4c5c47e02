# End-to-end run of opening and viewing files from the file manager, in a
# copy of the runtime directory; the script carries its own checks.
e2e_check(fileman_assoc orvandel --runtime ${ORVANDEL_RUNTIME_DIR}
          --script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileman_assoc.txt
          --program MARKER=$<TARGET_FILE:orv_test_marker>)
