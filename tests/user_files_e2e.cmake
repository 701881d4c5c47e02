# The user's files end to end (e2e/user_files.py): each case in both builds,
# in a sandbox of its own, checked on disk.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(USER_FILES_CASES default_map program_alias full_disk_replace killed_copy trash long_names tail_words
    stale_aliases link_off_map case_rename)
foreach(case ${USER_FILES_CASES})
  foreach(binary orvandel orvandelf)
    add_test(NAME e2e_user_files_${case}_${binary}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/user_files.py
              --binary $<TARGET_FILE:${binary}> --runtime ${ORVANDEL_RUNTIME_DIR}
              --work ${CMAKE_CURRENT_BINARY_DIR}/user-files-work
              --marker $<TARGET_FILE:orv_test_marker> ${case})
    set_tests_properties(e2e_user_files_${case}_${binary} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
  endforeach()
endforeach()
