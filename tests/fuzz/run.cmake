# Fuzzes one target for a fixed time, starting from its seed corpus:
#
#   cmake -DTARGET=fuzz_x -DNAME=x -DSEEDS=dir[|dir...] -DWORK=dir -DSECONDS=n -P run.cmake
#
# New inputs go to WORK/corpus, a failing one to WORK/ (its file name is
# printed); copy it into the seed directory as a regression case once fixed.
# Prints the number of executions.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${WORK}/corpus")
string(REPLACE "|" ";" seeds "${SEEDS}")
execute_process(
  COMMAND "${TARGET}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -close_fd_mask=3 -print_final_stats=1 "-artifact_prefix=${WORK}/"
          "${WORK}/corpus" ${seeds}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" runs "${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz_${NAME}: status ${status}\n${err}")
endif()
message("fuzz_${NAME}: ${CMAKE_MATCH_1} executions in ${SECONDS} s")
