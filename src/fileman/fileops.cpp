// File operations: the clipboard, pasting, deleting, and the two small
// dialogs that create a directory and rename an entry.
//
// Files are copied here, a byte at a time through DOS streams; whole
// directories are left to the XCOPY and DELTREE companions, started
// through the launcher. The dialogs know nothing of the window that opened
// them and report a change to the disk only through fs_changed.
#include "fileman/fileops.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "fileman/fileman.h"
#include "gfx/mouse.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/interact.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

char clip_path[CLIP_PATH_SIZE];
char clip_name[CLIP_NAME_SIZE];
uint8_t clip_mode = CLIP_EMPTY;

namespace {

enum : uint16_t {
  PASTE_PATH_SIZE = 82,      // the destination of a file paste
  XCOPY_ARGS_SIZE = 165,     // "source target /E"
  XCOPY_TARGET_SIZE = 82,    // directory text and a directory name
  DELTREE_ARGS_SIZE = 84,    // "dir name /Y"
  DIALOG_PATH_SIZE = 82,     // the dialogs' paths
  MESSAGE_SIZE = 100,
  NORMAL_PATH_SIZE = ABSOLUTE_PATH_SIZE,  // a path made absolute
};

// Control codes of both dialogs.
enum : int16_t { DLG_FIELD = 0, DLG_GO = 1 };
// Widget indices: the name field, and the labels that hold the dialogs'
// texts.
enum : uint16_t {
  DLG_FIELD_WIDGET = 0,
  MKDIR_DIR_LABEL = 3,
  RENAME_ENTRY_LABEL = 3,
  RENAME_DIR_LABEL = 6,
};

bool ends_with_backslash(const char* s) {
  const size_t n = std::strlen(s);
  return n > 0 && s[n - 1] == '\\';
}

void drop_final_backslash(char* s) {
  const size_t n = std::strlen(s);
  if (n > 0 && s[n - 1] == '\\') s[n - 1] = '\0';
}

// dir + name into `out`; false (out holds nothing usable) when it is cut.
bool join(char* out, size_t size, const char* dir, const char* name) {
  const int n = std::snprintf(out, size, "%s%s", dir, name);
  return n >= 0 && static_cast<size_t>(n) < size;
}

int16_t ask(uint16_t width, const char* title, const char* format, const char* name) {
  char message[MESSAGE_SIZE];
  std::snprintf(message, sizeof message, format, name);
  return message_box(20, 20, width, 50, MB_YES_NO, MB_NO_HELP, MB_SILENT, message, title, nullptr);
}

void inform(const char* message) {
  message_box(20, 20, 200, 50, MB_OK, MB_NO_HELP, MB_SILENT, message, "Info", nullptr);
}

void show_error_number(const char* format, unsigned number) {
  char message[MESSAGE_SIZE];
  std::snprintf(message, sizeof message, format, number);
  show_error(message);
}

// True when the launcher would find `name` along the PATH.
bool program_found(const char* name) {
  char* path = find_program(name);
  const bool found = path != nullptr;
  mem_free(path);
  return found;
}

bool is_dot_entry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

bool absolute_path(const char* path, char out[NORMAL_PATH_SIZE]) {
  char drive;
  if (path[0] != '\0' && path[1] == ':') {
    drive = upper(path[0]);
    path += 2;
  } else {
    drive = static_cast<char>('A' + dos_get_drive());
  }
  char full[NORMAL_PATH_SIZE];
  if (path[0] == '\\' || path[0] == '/') {
    if (!join(full, sizeof full, "", path)) return false;
  } else {
    char current[64] = "";
    if (dos_get_directory(static_cast<uint8_t>(drive - 'A' + 1), current) != DOSERR_NONE)
      current[0] = '\0';
    if (std::snprintf(full, sizeof full, "\\%s\\%s", current, path) >= static_cast<int>(sizeof full))
      return false;
  }
  // Rebuild component by component; `starts` remembers where each began so
  // ".." can take the last one back.
  size_t len = 3, depth = 0;
  size_t starts[NORMAL_PATH_SIZE / 2];
  out[0] = drive;
  out[1] = ':';
  out[2] = '\\';
  for (const char* p = full; *p;) {
    while (*p == '\\' || *p == '/') ++p;
    const char* end = p;
    while (*end && *end != '\\' && *end != '/') ++end;
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0) break;
    if (n == 1 && p[0] == '.') {
      // the same directory
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (depth > 0) len = starts[--depth];
    } else {
      const size_t start = len;
      const size_t extra = (depth > 0 ? 1 : 0) + n;
      if (len + extra + 1 > NORMAL_PATH_SIZE) return false;
      if (depth > 0) out[len++] = '\\';
      for (size_t i = 0; i < n; ++i) out[len++] = upper(p[i]);
      starts[depth++] = start;
    }
    p = end;
  }
  out[len] = '\0';
  return true;
}

namespace {

// Copies the open source into the open destination; reports the first
// error the way the user sees it. True when every byte arrived.
bool copy_stream(DosFile* source, DosFile* destination) {
  bool written = true;
  for (int c; (c = dos_fgetc(source)) != DOS_EOF;) {
    if (dos_fputc(c, destination) == DOS_EOF) {
      written = false;
      break;
    }
  }
  if (!written || dos_ferror(destination)) {
    show_error_number("Error %X when writing file!", dos_fflags(destination) & DOSFILE_ERROR);
    return false;
  }
  if (dos_ferror(source)) {
    show_error_number("Error %X when reading source file!", dos_fflags(source) & DOSFILE_ERROR);
    return false;
  }
  return true;
}

void paste_file(const char* dir) {
  char destination[PASTE_PATH_SIZE];
  if (!join(destination, sizeof destination, dir, clip_name)) {
    show_error("The destination path is too long!");
    return;
  }
  // Opening the source itself for writing would empty it, whatever name
  // reaches it (another drive letter, a link, ".\").
  if (dos_same_file(destination, clip_path) || same_dos_path(destination, clip_path)) {
    inform("The file is already in this directory.");
    return;
  }
  if (DosFile* existing = dos_fopen(destination, "rb")) {
    dos_fclose(existing);
    if (ask(300, "File exists!", "Replace %s in the destination directory?", clip_name) != 0) return;
  }
  DosFile* source = dos_fopen(clip_path, "rb");
  if (!source) return;
  DosFile* target = dos_fopen(destination, "wb");
  if (!target) {
    dos_fclose(source);
    return;
  }
  bool complete = copy_stream(source, target);
  dos_fclose(source);
  // A copy that did not arrive whole leaves nothing behind: DOS writes it
  // beside the destination and puts it in place only at a close without
  // error, so a file it was to replace keeps its old content.
  if (dos_fclose(target) != 0 && complete) {
    // The last buffered bytes did not reach the disk.
    show_error_number("Error %X when writing file!", DOSFILE_ERROR);
    complete = false;
  }
  if (!complete) return;
  if (clip_mode == CLIP_CUT) dos_delete_file(clip_path);
}

// The dialogs' common end: the window gone, the file manager told.
int16_t close_dialog(Window* window) {
  fs_changed = 1;
  window_destroy(window);
  cursor_update(CURSOR_SAVE);
  return HANDLER_DESTROYED;
}

// Maps the dialogs' keys: `letter` edits the name, Enter is Go. Every key
// of the dialog's own window is consumed.
int16_t dialog_key(int16_t code, int16_t* key, char letter) {
  if (!key || *key == KEY_NONE) return code;
  if (*key == KEY_EXTENDED) {
    read_key();  // the dialogs have no use for extended keys
  } else if (*key == letter || *key == letter - 32) {
    code = DLG_FIELD;
  } else if (*key == KEY_ENTER) {
    code = DLG_GO;
  }
  *key = KEY_NONE;
  return code;
}

// True when the dialog should act now: Go, or Enter in its field.
bool dialog_confirmed(Window* window, int16_t code) {
  if (code == DLG_FIELD) return edit_text_field(window, DLG_FIELD_WIDGET) == EDIT_ENTER;
  return code == DLG_GO;
}

Window* open_dialog(const char* title, int16_t height, WindowHandler handler) {
  return window_create(-1, -1, 200, height, title, MAXIMIZABLE, MINIMIZABLE, nullptr, handler);
}

// True when the tree `source` would be copied into itself at `target`: the
// source is the target or one of its ancestors, by what they are on disk.
bool copies_into_itself(const char* source, const char* target) {
  if (dos_path_within(target, source)) return true;
  char path[NORMAL_PATH_SIZE];
  if (!absolute_path(target, path)) return false;  // XCOPY checks again
  for (;;) {
    if (dos_same_file(source, path)) return true;
    char* last = std::strrchr(path, '\\');
    if (!last || path[3] == '\0') return false;  // the root was the last
    if (last == path + 2) last[1] = '\0';
    else *last = '\0';
  }
}

}  // namespace

bool same_dos_path(const char* a, const char* b) {
  char x[NORMAL_PATH_SIZE], y[NORMAL_PATH_SIZE];
  if (!absolute_path(a, x) || !absolute_path(b, y)) return std::strcmp(a, b) == 0;
  return std::strcmp(x, y) == 0;
}

bool dos_path_within(const char* inner, const char* outer) {
  char in[NORMAL_PATH_SIZE], out[NORMAL_PATH_SIZE];
  if (!absolute_path(inner, in) || !absolute_path(outer, out)) return false;
  const size_t n = std::strlen(out);
  if (std::strncmp(in, out, n) != 0) return false;
  // "C:\" ends with its separator; "C:\A" needs one after it.
  return in[n] == '\0' || out[n - 1] == '\\' || in[n] == '\\';
}

void clipboard_clear() {
  clip_mode = CLIP_EMPTY;
  clip_path[0] = '\0';
  clip_name[0] = '\0';
}

bool clipboard_set(const char* dir, const char* entry, uint8_t mode) {
  char path[CLIP_PATH_SIZE];
  if (!join(path, sizeof path, dir, entry) || std::strlen(entry) >= CLIP_NAME_SIZE) return false;
  std::memcpy(clip_path, path, sizeof clip_path);
  std::snprintf(clip_name, sizeof clip_name, "%s", entry);
  clip_mode = mode;
  return true;
}

void fm_paste(const char* dir) {
  if (clip_mode == CLIP_EMPTY) {
    inform("Nothing to paste!");
    return;
  }
  if (ends_with_backslash(clip_name)) {
    if (ask(250, "Copy directory", "Copy directory %s using XCOPY?", clip_name) == 0 &&
        !fm_paste_dir(dir))
      show_out_of_memory();
    return;
  }
  paste_file(dir);
}

bool fm_paste_dir(const char* dir) {
  char* args = static_cast<char*>(mem_alloc(XCOPY_ARGS_SIZE));
  char* target = static_cast<char*>(mem_alloc(XCOPY_TARGET_SIZE));
  if (!args || !target) {
    mem_free(args);
    mem_free(target);
    return false;
  }
  char name[CLIP_NAME_SIZE];
  char source[CLIP_PATH_SIZE];
  std::memcpy(name, clip_name, sizeof name);
  std::memcpy(source, clip_path, sizeof source);
  drop_final_backslash(name);
  drop_final_backslash(source);
  if (is_dot_entry(name)) {
    // ".." names the parent: XCOPY would pour it into the destination's
    // parent and a Cut would then delete it; "." is no better.
    show_error("Cannot copy the . and .. entries!");
  } else if (!join(target, XCOPY_TARGET_SIZE, dir, name)) {
    show_error("The destination path is too long!");
  } else if (copies_into_itself(source, target)) {
    // XCOPY would copy the tree into itself without end, and a Cut would
    // then delete what it had just copied.
    show_error("Cannot copy a directory into itself!");
  } else if (std::snprintf(args, XCOPY_ARGS_SIZE, "%s %s /E", source, target) >
             static_cast<int>(LAUNCH_MAX_ARGUMENTS)) {
    // The launcher would refuse XCOPY, and a Cut's DELTREE would then offer
    // to delete the only copy.
    show_error("The paths are too long for XCOPY!");
  } else if (!program_found("XCOPY")) {
    run_program(nullptr, "XCOPY", args, LAUNCH_NO_WAIT);  // it tells the user; nothing else runs
  } else {
    dos_make_directory(target);  // an existing directory is simply used
    // Only a copy that started and ended well counts; the source of a Cut is
    // deleted only then. Otherwise the clipboard stays as it was, so that a
    // second Paste tries again.
    const bool copied = run_program(nullptr, "XCOPY", args, LAUNCH_NO_WAIT) == 0 &&
                        dos_get_return_code() == (DOS_END_NORMAL << 8 | 0);
    if (!copied) {
      show_error("The directory was not copied completely.");
    } else {
      std::memcpy(clip_name, name, sizeof clip_name);
      std::memcpy(clip_path, source, sizeof clip_path);
      if (clip_mode == CLIP_CUT) run_program(nullptr, "DELTREE", clip_path, LAUNCH_NO_WAIT);
      clip_mode = CLIP_EMPTY;
    }
  }
  mem_free(args);
  mem_free(target);
  return true;
}

void fm_delete(const char* dir, char* entry) {
  if (ends_with_backslash(entry)) {
    drop_final_backslash(entry);
    fm_delete_dir(dir, entry);
    return;
  }
  if (ask(200, "Delete file", "Delete file %s?", entry) != 0) return;
  char path[DIALOG_PATH_SIZE];
  if (!join(path, sizeof path, dir, entry)) return;
  // The user's own delete, so into the Trash where there is one; the
  // removal of a Cut's source is not (its data lives on at the target).
  dos_set_user_deletes(true);
  const uint16_t error = dos_delete_file(path);
  dos_set_user_deletes(false);
  if (error != DOSERR_NONE) show_error_number("Error %u when deleting file", error);
}

void fm_delete_dir(const char* dir, const char* name) {
  // "." is the shown directory and ".." its parent with all its other
  // entries; neither is what a user means by deleting an entry.
  if (is_dot_entry(name)) {
    show_error("Cannot delete the . and .. entries!");
    return;
  }
  if (ask(250, "Delete directory", "Delete directory %s using DELTREE?", name) != 0) return;
  char args[DELTREE_ARGS_SIZE];
  const int n = std::snprintf(args, sizeof args, "%s%s /Y", dir, name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof args) {
    show_error("The path is too long!");
    return;
  }
  dos_set_user_deletes(true);  // DELTREE moves the tree into the Trash
  run_program(nullptr, "DELTREE", args, LAUNCH_NO_WAIT);
  dos_set_user_deletes(false);
}

Window* mkdir_open(const char* dir) {
  Window* w = open_dialog("Create directory", 110, mkdir_handler);
  if (!w) return nullptr;  // window_create has said so
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const uint8_t c = settings.text_colour;
  const bool built = add_text_field(w, 10, 70, 130, h, "", FILEOP_NAME_SIZE) &&
                     add_button(w, 10, 90, 50, h, "Go", c) &&
                     add_label(w, 10, 10, "Create new subdirectory to", c) &&
                     add_label(w, 10, 30, dir, c) &&
                     add_label(w, 10, 50, "with the \x11name:", c);
  return window_finish(w, built);
}

int16_t mkdir_handler(Window* window, int16_t code, int16_t* key) {
  code = dialog_key(code, key, 'n');
  if (!dialog_confirmed(window, code)) return static_cast<int16_t>(code + HANDLER_BIAS);
  cursor_update(CURSOR_HIDE);
  char path[DIALOG_PATH_SIZE];
  uint16_t error = DOSERR_PATH_NOT_FOUND;
  if (join(path, sizeof path, window->widgets[MKDIR_DIR_LABEL]->text,
           window->widgets[DLG_FIELD_WIDGET]->text))
    error = dos_make_directory(path);
  if (error != DOSERR_NONE) show_error_number("Error %u when creating directory", error);
  return close_dialog(window);
}

Window* rename_open(const char* dir, const char* entry) {
  Window* w = open_dialog("Change file name", 130, rename_handler);
  if (!w) return nullptr;
  const uint16_t h = static_cast<uint16_t>(char_height + 2);
  const uint8_t c = settings.text_colour;
  const bool built = add_text_field(w, 10, 70, 130, h, "", FILEOP_NAME_SIZE) &&
                     add_button(w, 10, 110, 50, h, "Go", c) &&
                     add_label(w, 10, 10, "Change file name from", c) &&
                     add_label(w, 10, 30, entry, c) &&
                     add_label(w, 10, 50, "\x11to:", c) &&
                     add_label(w, 10, 90, "in ", c) &&
                     add_label(w, 30, 90, dir, c);
  return window_finish(w, built);
}

int16_t rename_handler(Window* window, int16_t code, int16_t* key) {
  code = dialog_key(code, key, 't');
  if (!dialog_confirmed(window, code)) return static_cast<int16_t>(code + HANDLER_BIAS);
  cursor_update(CURSOR_HIDE);
  const char* dir = window->widgets[RENAME_DIR_LABEL]->text;
  char from[DIALOG_PATH_SIZE], to[DIALOG_PATH_SIZE];
  uint16_t error = DOSERR_PATH_NOT_FOUND;
  if (join(from, sizeof from, dir, window->widgets[RENAME_ENTRY_LABEL]->text) &&
      join(to, sizeof to, dir, window->widgets[DLG_FIELD_WIDGET]->text)) {
    // A directory is renamed by its plain path.
    drop_final_backslash(from);
    drop_final_backslash(to);
    error = dos_rename(from, to);
  }
  if (error != DOSERR_NONE) show_error_number("Error %u when trying to rename file", error);
  return close_dialog(window);
}
