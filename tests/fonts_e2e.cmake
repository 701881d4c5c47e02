# The converters' unit tests need the tools library.
if(TARGET tools_test AND TARGET orv_tools)
  target_link_libraries(tools_test PRIVATE orv_tools)
  add_dependencies(tools_test orv_runtime)
endif()
