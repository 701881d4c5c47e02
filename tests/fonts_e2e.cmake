# The converters' unit tests need the tools library.
if(TARGET tools_test AND TARGET orv_tools)
  target_link_libraries(tools_test PRIVATE orv_tools)
  add_dependencies(tools_test orv_runtime)
endif()

# The shell in the runtime directory the build laid out, in both cell
# heights; the screenshots (PNG) stay in the work directories to look at.
set(FONTS_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
function(fonts_e2e name)
  add_test(NAME e2e_${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
            -DNAME=${name} -DSCRIPT=${FONTS_E2E_DIR}/${name}.txt ${ARGN}
            -P ${FONTS_E2E_DIR}/fonts_run.cmake)
endfunction()
fonts_e2e(fonts_vga -DPNG=fonts_vga.png -DPGM=fonts_vga.pgm "-DPGM_HEADER=P5 640 480 15"
  -DBACKGROUND=3)
fonts_e2e(fonts_cga -DSETUP=${FONTS_E2E_DIR}/fonts_cga_setup.ini -DPNG=fonts_cga.png -DPGM=fonts_cga.pgm "-DPGM_HEADER=P5 640 200 1"
  -DBACKGROUND=1)
