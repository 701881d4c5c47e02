# The out-of-memory sweep once more against the far-data build, where every
# record and string comes from the far heap: the test support library and
# the sweep compiled over orv_shell_far.
add_library(orv_test_support_far STATIC ${TEST_SUPPORT_SOURCES})
target_include_directories(orv_test_support_far PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orv_test_support_far PUBLIC orv_shell_far GTest::gtest GTest::gmock)
get_target_property(support_definitions orv_test_support INTERFACE_COMPILE_DEFINITIONS)
target_compile_definitions(orv_test_support_far PUBLIC ${support_definitions})
add_executable(oom_sweep_far_test ${CMAKE_CURRENT_SOURCE_DIR}/oom_sweep_test.cpp)
target_link_libraries(oom_sweep_far_test PRIVATE orv_test_support_far GTest::gtest_main)
gtest_discover_tests(oom_sweep_far_test TEST_PREFIX far_data. DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300)
