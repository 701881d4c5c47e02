# The folder edges of src/ held to docs/include-edges.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_edges
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_includes.py ${CMAKE_SOURCE_DIR})
