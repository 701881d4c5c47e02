# Small host programs that the program-runner tests start on the virtual PC.
set(ORV_TEST_PROGRAMS_DIR ${CMAKE_CURRENT_BINARY_DIR}/programs)
foreach(program argecho readkeys marker)
  add_executable(orv_test_${program} ${CMAKE_CURRENT_SOURCE_DIR}/programs/${program}.cpp)
  set_target_properties(orv_test_${program} PROPERTIES
    OUTPUT_NAME ${program}
    RUNTIME_OUTPUT_DIRECTORY ${ORV_TEST_PROGRAMS_DIR})
  if(TARGET exec_test)
    add_dependencies(exec_test orv_test_${program})
  endif()
endforeach()
if(TARGET exec_test)
  target_compile_definitions(exec_test PRIVATE ORV_TEST_PROGRAMS_DIR="${ORV_TEST_PROGRAMS_DIR}")
endif()
