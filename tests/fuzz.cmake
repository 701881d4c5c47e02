# Fuzz targets, one per parser of outside input: fuzz/NAME_fuzz.cpp, with its
# seed corpus in fuzz/NAME/. An input that once made a target fail goes into
# that directory as well, so it is replayed from then on.
#
# Every build replays each corpus once (fuzz_NAME_corpus). The sanitizer
# build with clang links the targets with libFuzzer and also fuzzes each one
# for ORVANDEL_FUZZ_SECONDS (fuzz_NAME_run, label "fuzz"), in a corpus
# directory of its own under the build tree; scripts/fuzz.sh runs them longer
# by hand.
set(ORVANDEL_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs in the suite")
set(FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

add_library(orv_fuzz_support STATIC ${FUZZ_DIR}/fuzz_support.cpp)
target_link_libraries(orv_fuzz_support PUBLIC orv_shell)
target_include_directories(orv_fuzz_support PUBLIC ${FUZZ_DIR})
target_compile_definitions(orv_fuzz_support PRIVATE ORVANDEL_RUNTIME_DIR="${ORVANDEL_RUNTIME_DIR}")
add_dependencies(orv_fuzz_support orv_runtime)
if(NOT ORVANDEL_LIBFUZZER)
  add_library(orv_fuzz_replay STATIC ${FUZZ_DIR}/replay_main.cpp)
endif()

# Seeds beyond the tree's: the fonts, icons and cursor the build lays out.
set(FUZZ_BUILT_SEEDS_font ${ORVANDEL_RUNTIME_DIR}/FONTS)
set(FUZZ_BUILT_SEEDS_icon ${ORVANDEL_RUNTIME_DIR}/ICONS)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${FUZZ_DIR}/*_fuzz.cpp)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE orv_fuzz_support)
  if(name STREQUAL "companion_files")
    target_link_libraries(fuzz_${name} PRIVATE orv_companion)
  endif()
  set(seeds ${FUZZ_DIR}/${name} ${FUZZ_BUILT_SEEDS_${name}})
  if(ORVANDEL_LIBFUZZER)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} -runs=0 ${seeds})
    string(REPLACE ";" "|" seed_list "${seeds}")
    add_test(NAME fuzz_${name}_run
      COMMAND ${CMAKE_COMMAND} -DTARGET=$<TARGET_FILE:fuzz_${name}> -DNAME=${name}
              -DSEEDS=${seed_list} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${name}
              -DSECONDS=${ORVANDEL_FUZZ_SECONDS} -P ${FUZZ_DIR}/run.cmake)
    set_tests_properties(fuzz_${name}_run PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    target_link_libraries(fuzz_${name} PRIVATE orv_fuzz_replay)
    add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} ${seeds})
  endif()
endforeach()
