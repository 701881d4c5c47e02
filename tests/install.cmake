# The installed program, its desktop entry, man page and Debian package.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)

add_test(NAME install_per_user_runtime
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-work -P ${E2E_DIR}/install_check.cmake)
add_test(NAME install_desktop_entry_validates
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=desktop-file-validate;${CMAKE_SOURCE_DIR}/data/desktop/orvandel.desktop"
          -DQUIET_STDOUT=1 -P ${E2E_DIR}/quiet_check.cmake)
# The page goes in on stdin: man may read files as another user when run as root.
add_test(NAME install_man_page_renders_cleanly
  COMMAND ${CMAKE_COMMAND}
          "-DCOMMAND=${CMAKE_COMMAND};-E;env;LC_ALL=C.UTF-8;MANWIDTH=80;man;--warnings;-l;-"
          -DINPUT=${CMAKE_BINARY_DIR}/desktop/orvandel.1 -P ${E2E_DIR}/quiet_check.cmake)
add_test(NAME install_debian_package
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-work
          -DSOURCE=${CMAKE_SOURCE_DIR}
          -DCPACK=${CMAKE_CPACK_COMMAND}
          -DVERSION=${PROJECT_VERSION} -P ${E2E_DIR}/package_check.cmake)
# The package's copyright file: machine-readable, every source font named
# with its notice as FONTS.md keeps it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME install_copyright_names_every_font_source
  COMMAND Python3::Interpreter ${E2E_DIR}/check_copyright.py ${CMAKE_SOURCE_DIR}/cmake/debian-copyright
          ${CMAKE_SOURCE_DIR}/docs/FONTS.md ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
# Both install the build tree; one at a time.
set_tests_properties(install_per_user_runtime install_debian_package PROPERTIES RESOURCE_LOCK orvandel_install)

# Where the program finds its window module.
if(TARGET orvandel_sdl)
  file(RELATIVE_PATH module_dir /${CMAKE_INSTALL_BINDIR} /${ORVANDEL_MODULE_INSTALL_DIR})
  foreach(program orvandel orvandelf)
    add_test(NAME install_window_module_${program}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DMODULE=$<TARGET_FILE:orvandel_sdl>
              -DMODULE_DIR=${module_dir} -DRUNTIME=${ORVANDEL_RUNTIME_DIR}
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/window-module-${program}
              -P ${E2E_DIR}/window_module_check.cmake)
  endforeach()
endif()
