// The Run dialog: starts any program with arguments and a working
// directory. It stays open after a plain run, so the same command can be
// started again; "Run & close" closes it once the program has ended.
#pragma once
#include <cstdint>

struct Window;

// Control codes: the hit-zone indices of the dialog's fields and buttons.
enum : int16_t { RUN_PATH = 0, RUN_ARGS = 1, RUN_DIR = 2, RUN_GO = 3, RUN_GO_CLOSE = 4 };

// Capacities of the three fields, terminator included.
enum : uint16_t { RUN_PATH_SIZE = 81, RUN_ARGS_SIZE = 128, RUN_DIR_SIZE = 68 };

// A new dialog with `path` (may be null) in its program field, active and
// drawn; null when memory is short ("Not enough memory." shown).
Window* run_dialog_open(const char* path);
int16_t run_dialog_handler(Window* window, int16_t code, int16_t* key);
