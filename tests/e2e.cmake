# End-to-end runs of the built program on scripts in e2e/, each in an empty
# work directory, with the exit status, the stderr text and the screen
# checks given here.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)

# Quiet too: the exit question's beep says nothing, sound device or not.
e2e_check(default_desktop orvandel --script ${E2E_DIR}/default_desktop.txt --quiet
  --check "size desktop.pgm 640 200 1" --check "box desktop.pgm 0 0 640 16 all 1")
e2e_check(vga_mode orvandel --script ${E2E_DIR}/vga_mode.txt --setup ${E2E_DIR}/vga_setup.ini
  --check "size screen.pgm 640 480 15")
e2e_check(bad_script_command orvandel --script ${E2E_DIR}/bad_command.txt --status 2
  --stderr "script:2: unknown command 'jump'")
# A failed start shows its message in a window unless the run is headless:
# these never open one, whatever display the suite runs beside.
e2e_check(unknown_option orvandel --status 2 --stderr "unknown option '--frobnicate'"
  -- --headless --frobnicate)
e2e_check(unknown_option_usage orvandel --status 2 --stderr "usage: orvandel"
  -- --headless --frobnicate)

# Bad starts are refused with a message instead of hanging or starting blind.
e2e_check(missing_drive_directory orvandel --status 2
  --stderr "drive C: /nonexistent-orvandel-drive: no such directory"
  -- --headless --drive C=/nonexistent-orvandel-drive)
e2e_check(script_of_a_device orvandel --script /dev/zero --status 2
  --stderr "/dev/zero: not a regular file")
