# The file operations end to end: the built program in its runtime
# directory, driven by keys, with the real XCOPY and DELTREE.
add_test(NAME e2e_fileops
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
          -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileops_script.txt
          "-DPRESENT=DATA/NOTE.TXT;DATA/TREE/MOVED.TXT"
          "-DABSENT=DATA/TREE/NOTE.TXT;DATA/TREE/NEWDIR"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileops_check.cmake)
