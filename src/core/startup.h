// The shell's program entry: start-up, the main loop, shutdown.
#pragma once

// Brings the shell up, runs it until the user leaves, and takes it down.
// Ends through dos_terminate; the return value is the exit status should it
// ever return.
int shell_main();
