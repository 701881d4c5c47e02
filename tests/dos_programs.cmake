# Small DOS programs, assembled with NASM at build time, that the DOS engine
# tests start in DOSBox. Without NASM those tests skip.
find_program(NASM_EXECUTABLE nasm)
set(ORV_TEST_DOS_DIR ${CMAKE_CURRENT_BINARY_DIR}/dosprogs)
set(dos_sources ${CMAKE_CURRENT_SOURCE_DIR}/dos)
# The steps they share, and the launcher's reading of a command tail.
set(engine_dos_sources ${CMAKE_SOURCE_DIR}/src/host/exec/dos)
set(dos_includes ${dos_sources}/files.inc ${engine_dos_sources}/tail_word.inc)
set(dos_outputs)
# output name, source, NASM definitions
function(orvandel_dos_program output source)
  add_custom_command(OUTPUT ${ORV_TEST_DOS_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORV_TEST_DOS_DIR}
    COMMAND ${NASM_EXECUTABLE} -f bin -I${dos_sources}/ -I${engine_dos_sources}/ ${ARGN}
            -o ${ORV_TEST_DOS_DIR}/${output} ${dos_sources}/${source}
    DEPENDS ${dos_sources}/${source} ${dos_includes} VERBATIM)
  set(dos_outputs ${dos_outputs} ${ORV_TEST_DOS_DIR}/${output} PARENT_SCOPE)
endfunction()
if(NASM_EXECUTABLE)
  orvandel_dos_program(TAIL.COM mark.asm "-DMARK='tail'" -DCODE=0)
  orvandel_dos_program(ONE.COM mark.asm "-DMARK='one'" -DCODE=0)
  orvandel_dos_program(TWO.COM mark.asm "-DMARK='two'" -DCODE=42)
  orvandel_dos_program(CATARG.COM catarg.asm)
  orvandel_dos_program(WRITER.EXE writer.asm)
  orvandel_dos_program(PRINTX.COM print.asm)
  orvandel_dos_program(SAVER.COM saver.asm)
  orvandel_dos_program(MOUNTER.COM mounter.asm)
  orvandel_dos_program(FILL.COM fill.asm)
  add_custom_target(orv_test_dos_programs ALL DEPENDS ${dos_outputs})
  set(dos_dir_definition ORV_TEST_DOS_DIR="${ORV_TEST_DOS_DIR}")
else()
  message(STATUS "nasm not found: the DOS engine tests will skip")
  set(dos_dir_definition ORV_TEST_DOS_DIR="")
endif()
if(TARGET dos_engine_test)
  target_compile_definitions(dos_engine_test PRIVATE ${dos_dir_definition})
  if(NASM_EXECUTABLE)
    add_dependencies(dos_engine_test orv_test_dos_programs)
  endif()
endif()
set(ORV_TEST_DOS_DIR ${ORV_TEST_DOS_DIR})
