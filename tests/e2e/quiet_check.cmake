# Runs COMMAND (a ;-list) and fails when it fails or says anything on
# stderr (and on stdout too with -DQUIET_STDOUT=1): for validators and
# renderers whose warnings do not change their status.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR (QUIET_STDOUT AND NOT out STREQUAL ""))
  message(FATAL_ERROR "${COMMAND}: status ${status}\n${out}${err}")
endif()
