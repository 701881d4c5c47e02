# The converters' unit tests need the tools library.
if(TARGET tools_test AND TARGET orv_tools)
  target_link_libraries(tools_test PRIVATE orv_tools)
  add_dependencies(tools_test orv_runtime)
endif()

# The shell in the runtime directory the build laid out, in both cell
# heights; the screenshots (PNG) stay in the work directories to look at.
# The screen shows the desktop colour and, over it, the cursor's black
# (value 0) pixels.
set(FONTS_E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
# fonts_e2e(NAME WIDTH HEIGHT MAX DESKTOP-COLOUR [ARG...])
function(fonts_e2e name width height max background)
  e2e_check(${name} orvandel --runtime ${ORVANDEL_RUNTIME_DIR} --script ${FONTS_E2E_DIR}/${name}.txt
            ${ARGN} --check "exists ${name}.png" --check "size ${name}.pgm ${width} ${height} ${max}"
            --check "pixels ${name}.pgm ${background} 50%" --check "pixels ${name}.pgm 0 10")
endfunction()
fonts_e2e(fonts_vga 640 480 15 3)
fonts_e2e(fonts_cga 640 200 1 1 --setup ${FONTS_E2E_DIR}/fonts_cga_setup.ini)
