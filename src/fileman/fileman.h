// The file manager window: one page of the entries of a directory that match
// a file-name pattern, with buttons and keys for the operations on them.
//
// The listing is not a cache: the window holds only the names of the page it
// shows (one ENTRY_SIZE block per visible row of its list), and every scroll
// step, navigation key and refresh reads the directory from disk again. The
// window's whole state is in its controls (directory text, pattern text,
// slots, page position in the scroll bar, selection in the list) and in its
// one-byte user_data block, awaiting_refresh.
//
// Start reading at fm_handler; the operations behind the buttons live in
// fileops.h (clipboard, paste, delete, dialogs), fileinfo.h (information
// windows) and assoc.h (opening an entry).
#pragma once
#include <cstdint>

struct Window;

// Control codes: the hit-zone index of each control, plus the prompt key.
enum : int16_t {
  FM_DIR_FIELD = 0,
  FM_PATTERN_FIELD = 1,
  FM_LIST = 2,
  FM_REFRESH = 3,
  FM_OPEN = 4,
  FM_VIEW = 5,
  FM_COPY = 6,
  FM_CUT = 7,
  FM_PASTE = 8,
  FM_DELETE = 9,
  FM_FILE_INFO = 10,
  FM_CREATE_DIR = 11,
  FM_RENAME = 12,
  FM_DRIVE_INFO = 13,
  FM_PROMPT = 50,
};

// Widget indices, in creation order (labels included).
enum : uint16_t {
  FM_W_DIR = 0,
  FM_W_PATTERN = 1,
  FM_W_DIR_LABEL = 2,
  FM_W_PATTERN_LABEL = 3,
  FM_W_LIST = 4,
  FM_W_SCROLL = 5,
  FM_W_OPEN = 6,
  FM_W_VIEW = 7,
  FM_W_COPY = 8,
  FM_W_CUT = 9,
  FM_W_PASTE = 10,
  FM_W_DELETE = 11,
  FM_W_FILE_INFO = 12,
  FM_W_CREATE_DIR = 13,
  FM_W_RENAME = 14,
  FM_W_DRIVE_INFO = 15,
  FM_WIDGET_COUNT = 16,
};

// Sizes, terminator included.
enum : uint16_t {
  ENTRY_SIZE = 14,          // an 8.3 name, a backslash for a directory
  FM_DIR_CAPACITY = 67,     // the directory field: 66 characters
  FM_PATTERN_CAPACITY = 13, // the pattern field: 12 characters
  FM_PATH_SIZE = 86,        // directory text and an entry
  FM_SEARCH_SIZE = 88,      // directory text and pattern
  FM_SECTOR_SIZE = 512,
};

// Window geometry at creation.
enum : int16_t { FM_WIDTH = 250, FM_HEIGHT = 190 };

// One byte for the whole program: a dialog (rename, create directory) or F5
// has changed the file system, so a marked window re-reads its page.
extern uint8_t fs_changed;

// A new file manager window on the root of the current drive, active and
// drawn; none ("Not enough memory." shown) when it cannot be built.
Window* fm_open();
int16_t fm_handler(Window* window, int16_t code, int16_t* key);
// Maps a key word to a control code; other keys leave `code` unchanged.
// Navigation keys move the selection and page position first.
int16_t fm_key_to_code(int16_t key, Window* window, int16_t code);
// Fits the controls to the window's new size and resizes the slot table
// (all slots empty, no selection). False when memory runs out: the window
// has then been destroyed and "Not enough memory." shown.
bool fm_relayout(Window* window);
// Title, floppy check and the page at the current position.
void fm_refresh(Window* window);
// "dir - File Manager"; the title is kept when it cannot grow.
void fm_set_title(Window* window, const char* dir);
// Re-reads the page into the slots and redraws the scroll bar and the list.
// False when memory for an entry ran out (the list is then not redrawn).
bool fm_fill_list(Window* window, const char* dir, const char* pattern, uint16_t position,
                  uint16_t slots);
// Counts (slots null) or copies the matching entries after skipping `skip`:
// the number taken (>= 0), or -1 when memory for an entry ran out.
int32_t fm_read_dir(const char* dir, const char* pattern, char** slots, uint16_t skip,
                    uint16_t count);
// Applies a directory entry (ending with a backslash) to the directory text
// in place: a name is appended, "." changes nothing, ".." removes the last
// component. `dir` holds FM_DIR_CAPACITY bytes; an entry that would not fit
// is refused and the text kept.
void fm_enter_dir(char* dir, const char* entry);
// False only for drives A and B (either case) whose first sector cannot be
// read in 4 attempts.
bool drive_readable(uint8_t drive);

// The awaiting_refresh byte of a file manager window.
uint8_t* fm_awaiting_refresh(Window* window);
// The number of rows of a list `height` pixels high.
uint16_t fm_slots_for(uint16_t height);
