// Every piece of the shell's global state back to its start value, as when
// the program has just been loaded.
#pragma once

// The records the state pointed to are dropped, not freed: they belonged to
// a run (in tests, a machine) that is gone. Buffers that each call fills
// before it reads them (the clock's time, the drive figures, the text of a
// size, a line of fileassc.dat, a critical-error message) hold nothing
// between calls and are left alone.
void shell_reset();
