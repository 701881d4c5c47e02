// Opening a file manager entry: directories are entered, programs and batch
// files handed back to the file manager to run, other files shown in the
// text viewer or passed to the program that fileassc.dat names for their
// extension. Files without an association get the "Open file with program"
// dialog. Opening a shortcut (.LNK) reloads the desktop afterwards.
//
// fileassc.dat lies in the shell's current directory and is read anew at
// every lookup: one record a line, an extension of 1 to 3 characters, one
// space, and the program (its name or path, handed to the launcher as is).
// Case matters, and the first matching line wins.
#pragma once
#include <cstdint>

struct Window;

// fm_open_entry's results: what the file manager does next.
enum : int16_t {
  OPEN_DIR_ENTERED = 0,  // the directory text was changed: re-read the page
  OPEN_RUN_PROGRAM = 1,  // run the entry as a program in the shown directory
  OPEN_RUN_BATCH = 2,    // run the entry through the command interpreter
  OPEN_HANDLED = 3,      // nothing more to do
};

// Buffer sizes, terminator included.
enum : uint16_t {
  ASSOC_LINE_SIZE = 86,         // one line of fileassc.dat: 85 characters
  OPEN_PATH_SIZE = 90,          // directory text followed by the entry name
  OPEN_WITH_PROGRAM_SIZE = 81,  // the dialog's program field: 80 characters
};

// The Open with dialog's control codes.
enum : int16_t { OPEN_WITH_PROGRAM = 0, OPEN_WITH_GO = 1 };

// fm_open_entry's `viewing` argument.
enum : uint8_t { FM_OPENING = 0, FM_VIEWING = 1 };

// Decides what opening (viewing when `viewing` is not 0) the entry `name`
// (as listed: a directory ends with a backslash) of the directory text
// `directory` does. `directory` is the file manager's directory field, which
// a directory entry changes in place.
int16_t fm_open_entry(char* directory, const char* name, uint8_t viewing);

// The program fileassc.dat names for `extension`, or none. The text lives
// in a static buffer until the next lookup.
const char* assoc_lookup(const char* extension);

// The dialog that asks which program opens `path`, active and drawn; none
// when memory is short ("Not enough memory." shown).
Window* open_with_open(const char* path);
int16_t open_with_handler(Window* window, int16_t code, int16_t* key);
