# Runs COMMAND (a ;-list), with INPUT as its stdin when given, and fails
# when it fails or says anything on stderr (and on stdout too with
# -DQUIET_STDOUT=1): for validators and renderers whose warnings do not
# change their status.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED INPUT)
  set(INPUT /dev/null)
endif()
execute_process(COMMAND ${COMMAND} INPUT_FILE "${INPUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR (QUIET_STDOUT AND NOT out STREQUAL ""))
  message(FATAL_ERROR "${COMMAND}: status ${status}\n${out}${err}")
endif()
