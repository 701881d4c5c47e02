# End-to-end runs of DOS programs (the NASM-built ones of dos_programs.cmake)
# started from the Run dialog, the file manager and desktop shortcuts, in
# DOSBox without a window, in both builds. They need NASM and DOSBox.
find_program(DOSBOX_EXECUTABLE dosbox PATHS /usr/games)
if(NASM_EXECUTABLE AND DOSBOX_EXECUTABLE)
  set(DOS_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
  set(dos_programs --program DDRIVE/BIN/TAIL.COM=${ORV_TEST_DOS_DIR}/TAIL.COM
      --program DDRIVE/BIN/PRINTX.COM=${ORV_TEST_DOS_DIR}/PRINTX.COM
      --program DDRIVE/TAIL.COM=${ORV_TEST_DOS_DIR}/TAIL.COM
      --program DDRIVE/TWO.COM=${ORV_TEST_DOS_DIR}/TWO.COM
      --program DDRIVE/WRITER.EXE=${ORV_TEST_DOS_DIR}/WRITER.EXE)
  # dosprogs_e2e(NAME BINARY [HOST-OPTION...])
  function(dosprogs_e2e name binary)
    e2e_check(${name}_${binary} ${binary} --runtime ${ORVANDEL_RUNTIME_DIR}
              --script ${DOS_E2E_DIR}/${name}.txt ${dos_programs} -- --drive D=DDRIVE ${ARGN})
  endfunction()
  foreach(binary orvandel orvandelf)
    dosprogs_e2e(dosprogs_run_dialog ${binary})
    dosprogs_e2e(dosprogs_fileman ${binary})
    dosprogs_e2e(dosprogs_shortcut ${binary})
  endforeach()
  dosprogs_e2e(dosprogs_no_engine orvandel --dos-engine /nonexistent/dosbox)
endif()
