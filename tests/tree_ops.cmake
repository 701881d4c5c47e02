# XCOPY and DELTREE are tested through the companions' library.
if(TARGET tree_ops_test)
  target_link_libraries(tree_ops_test PRIVATE orv_companion)
endif()
