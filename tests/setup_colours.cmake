# The configuration program's mode and colour rules live in the companions'
# library.
if(TARGET setup_colours_test)
  target_link_libraries(setup_colours_test PRIVATE orv_companion)
endif()
