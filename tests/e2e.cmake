# End-to-end runs of the built program on scripts in e2e/.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)

function(orvandel_e2e name)
  add_test(NAME e2e_${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:orvandel> -DNAME=${name} ${ARGN}
            -P ${E2E_DIR}/check.cmake)
endfunction()

orvandel_e2e(default_desktop -DSCRIPT=${E2E_DIR}/default_desktop.txt -DSTATUS=0
  -DPGM=desktop.pgm "-DPGM_HEADER=P5 640 200 1" -DPGM_ALL=1 -DPGM_ROWS=16)
orvandel_e2e(vga_mode -DSCRIPT=${E2E_DIR}/vga_mode.txt -DSETUP=${E2E_DIR}/vga_setup.ini
  -DSTATUS=0 -DPGM=screen.pgm "-DPGM_HEADER=P5 640 480 15")
orvandel_e2e(bad_script_command -DSCRIPT=${E2E_DIR}/bad_command.txt -DSTATUS=2
  "-DSTDERR=script:2: unknown command 'jump'")
orvandel_e2e(unknown_option -DARGS=--frobnicate -DSTATUS=2
  "-DSTDERR=unknown option '--frobnicate'")
orvandel_e2e(unknown_option_usage -DARGS=--frobnicate -DSTATUS=2 "-DSTDERR=usage: orvandel")

# Bad starts are refused with a message instead of hanging or starting blind.
orvandel_e2e(missing_drive_directory "-DARGS=--drive\\;C=/nonexistent-orvandel-drive" -DSTATUS=2
  "-DSTDERR=drive C: /nonexistent-orvandel-drive: no such directory")
orvandel_e2e(script_of_a_device -DSCRIPT=/dev/zero -DSTATUS=2 "-DSTDERR=/dev/zero: not a regular file")
