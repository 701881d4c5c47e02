# End-to-end runs of DOS programs (the NASM-built ones of dos_programs.cmake)
# started from the Run dialog, the file manager and desktop shortcuts, in
# DOSBox without a window, in both builds. They need NASM and DOSBox.
find_program(DOSBOX_EXECUTABLE dosbox PATHS /usr/games)
if(NASM_EXECUTABLE AND DOSBOX_EXECUTABLE)
  set(DOS_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
  set(dos_programs "DDRIVE/BIN/TAIL.COM=${ORV_TEST_DOS_DIR}/TAIL.COM;DDRIVE/TAIL.COM=${ORV_TEST_DOS_DIR}/TAIL.COM;DDRIVE/TWO.COM=${ORV_TEST_DOS_DIR}/TWO.COM;DDRIVE/WRITER.EXE=${ORV_TEST_DOS_DIR}/WRITER.EXE")
  function(dosprogs_e2e name binary)
    string(JOIN " " extra ${ARGN})
    add_test(NAME e2e_${name}_${binary}
      COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${binary}> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
              -DNAME=${name}_${binary} -DSCRIPT=${DOS_E2E_DIR}/${name}.txt
              "-DPROGRAMS=${dos_programs}" "-DARGS=--drive D=DDRIVE ${extra}"
              -P ${DOS_E2E_DIR}/journey_check.cmake)
  endfunction()
  foreach(binary orvandel orvandelf)
    dosprogs_e2e(dosprogs_run_dialog ${binary})
    dosprogs_e2e(dosprogs_fileman ${binary})
    dosprogs_e2e(dosprogs_shortcut ${binary})
  endforeach()
  dosprogs_e2e(dosprogs_no_engine orvandel --dos-engine /nonexistent/dosbox)
endif()
