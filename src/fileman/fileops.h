// File operations behind the file manager's buttons: the clipboard, Copy,
// Cut, Paste, Delete, and the Create directory and Rename dialogs.
//
// The clipboard records a name, not data: a file is copied byte by byte by
// the shell when it is pasted; directories are copied and deleted by the
// XCOPY and DELTREE companions through the launcher. Every operation takes
// a directory text and an entry name as the file manager holds them (the
// directory ends with a backslash; a directory entry ends with one too).
#pragma once
#include <cstdint>

struct Window;

enum : uint8_t { CLIP_EMPTY = 0, CLIP_COPY = 1, CLIP_CUT = 2 };

// Buffer sizes, terminator included.
enum : uint16_t {
  CLIP_PATH_SIZE = 81,  // directory text and entry name: 80 characters
  CLIP_NAME_SIZE = 14,  // an 8.3 name and a backslash: 13 characters
  FILEOP_NAME_SIZE = 13,  // the dialogs' name field: 12 characters
  ABSOLUTE_PATH_SIZE = 160,  // a path made absolute by absolute_path
};

// The one clipboard shared by every file manager window.
extern char clip_path[CLIP_PATH_SIZE];
extern char clip_name[CLIP_NAME_SIZE];
extern uint8_t clip_mode;

// Marks the clipboard empty (start-up).
void clipboard_clear();
// Copy (CLIP_COPY) or Cut (CLIP_CUT): records directory + entry. False, with
// the clipboard unchanged, when the path or name would not fit.
bool clipboard_set(const char* dir, const char* entry, uint8_t mode);

// Pastes the clipboard into `dir`: a file is copied (and its source removed
// after a Cut); a directory goes to XCOPY (and DELTREE after a Cut).
void fm_paste(const char* dir);
// The directory part of fm_paste, after its question. False only when the
// work buffers cannot be had (the clipboard is then unchanged).
bool fm_paste_dir(const char* dir);

// Asks and deletes a file, or hands a directory entry (its final backslash
// is removed in place) to fm_delete_dir.
void fm_delete(const char* dir, char* entry);
// Asks and runs "DELTREE dir+name /Y"; `name` has no final backslash.
void fm_delete_dir(const char* dir, const char* name);

// The Create directory dialog for `dir`; null when it cannot be built
// ("Not enough memory." shown).
Window* mkdir_open(const char* dir);
int16_t mkdir_handler(Window* window, int16_t code, int16_t* key);

// The Rename dialog for `entry` in `dir`; null when it cannot be built.
Window* rename_open(const char* dir, const char* entry);
int16_t rename_handler(Window* window, int16_t code, int16_t* key);

// True when two DOS paths name the same place: case, '/' against '\', a
// missing drive or directory (the current ones), "." and ".." components
// and a final backslash do not count.
bool same_dos_path(const char* a, const char* b);
// True when `inner` is `outer` or lies somewhere below it.
bool dos_path_within(const char* inner, const char* outer);
// `path` as "X:\A\B" (the root as "X:\"): upper case, the current drive
// and directory filled in, "." and ".." applied. False when it does not fit.
bool absolute_path(const char* path, char out[ABSOLUTE_PATH_SIZE]);
