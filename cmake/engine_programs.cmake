# The small DOS programs the DOS engine runs beside a user's program
# (src/host/exec/dos/*.asm), assembled with NASM at build time and compiled
# into the host library as byte arrays (host/exec/engine_programs.h).
find_program(NASM_EXECUTABLE nasm REQUIRED)
set(engine_programs_dir ${CMAKE_BINARY_DIR}/generated)
set(engine_programs_header ${engine_programs_dir}/host/exec/engine_programs.h)
set(engine_programs_sources launcher.asm:kLauncherProgram textscreen.asm:kTextScreenProgram)
set(engine_programs_commands)
set(engine_programs_depends)
list(LENGTH engine_programs_sources engine_programs_count)
set(engine_programs_index 0)
foreach(entry ${engine_programs_sources})
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 source)
  list(GET entry 1 name)
  math(EXPR engine_programs_index "${engine_programs_index} + 1")
  set(flags)
  if(engine_programs_index EQUAL 1)
    list(APPEND flags -DFIRST=1)
  endif()
  if(engine_programs_index EQUAL engine_programs_count)
    list(APPEND flags -DLAST=1)
  endif()
  set(binary ${engine_programs_dir}/${source}.bin)
  list(APPEND engine_programs_commands
    COMMAND ${NASM_EXECUTABLE} -f bin -I${CMAKE_SOURCE_DIR}/src/host/exec/dos/ -o ${binary}
            ${CMAKE_SOURCE_DIR}/src/host/exec/dos/${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${engine_programs_header} -DNAME=${name}
            ${flags} -P ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake)
  list(APPEND engine_programs_depends ${CMAKE_SOURCE_DIR}/src/host/exec/dos/${source})
endforeach()
add_custom_command(OUTPUT ${engine_programs_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${engine_programs_dir}/host/exec
  ${engine_programs_commands}
  DEPENDS ${engine_programs_depends} ${CMAKE_SOURCE_DIR}/src/host/exec/dos/tail_word.inc
          ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake
  COMMENT "Assembling the DOS engine's launcher and text-screen programs" VERBATIM)
target_sources(orv_host PRIVATE ${engine_programs_header})
target_include_directories(orv_host PUBLIC ${engine_programs_dir})
