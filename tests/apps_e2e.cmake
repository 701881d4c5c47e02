# The built-in applications and the companions: the companions' library for
# its unit test, and end-to-end runs of the built program in its runtime
# directory.
if(TARGET companions_test)
  target_link_libraries(companions_test PRIVATE orv_companion)
endif()
