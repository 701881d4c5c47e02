// Starting programs. run_program is the whole round trip: find the file,
// enter the working directory, give the screen and the interrupt vectors
// back to DOS, run the program with 4B00h, then put the directory, drive,
// vectors and video mode back and repaint the shell from its own data.
#include "ui/launcher.h"

#include <cstdio>
#include <cstring>

#include "core/keys.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "desktop/desktop.h"
#include "desktop/strings.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "ui/msgbox.h"

uint8_t saved_drive = 0;

namespace {

enum : uint8_t { TEXT_MODE = 3, CARRIAGE_RETURN = 0x0D };
enum : uint16_t { DIRECTORY_SIZE = 3 + 64 + 1 };  // "C:\" and what 47h gives

// The current drive and directory as a new string ("D:\SHELL"), or none.
char* current_directory() {
  char* text = static_cast<char*>(mem_alloc(DIRECTORY_SIZE));
  if (!text) return nullptr;
  text[0] = static_cast<char>('A' + dos_get_drive());
  text[1] = ':';
  text[2] = '\\';
  if (dos_get_directory(0, text + 3) != 0) text[3] = '\0';
  return text;
}

// A path found relative to the shell's current directory, made absolute so
// that it still names the same file once the working directory is entered.
// The found path itself when it already is absolute; none when memory is
// short.
char* absolute_path(const char* found, const char* directory) {
  if (found[0] && found[1] == ':') return mem_strdup(found);
  const size_t size = std::strlen(directory) + std::strlen(found) + 2;
  char* path = static_cast<char*>(mem_alloc(size));
  if (!path) return nullptr;
  if (found[0] == '\\')
    std::snprintf(path, size, "%.2s%s", directory, found);
  else if (directory[std::strlen(directory) - 1] == '\\')
    std::snprintf(path, size, "%s%s", directory, found);
  else
    std::snprintf(path, size, "%s\\%s", directory, found);
  return path;
}

// Looks for `path` as an ordinary file, keeping the caller's transfer area.
bool file_found(const char* path) {
  FindRecord record{};
  FindRecord* previous = dos_get_dta();
  dos_set_dta(&record);
  const bool found = dos_find_first(path, 0) == 0;
  dos_set_dta(previous);
  return found;
}

// What a request is refused for before anything runs; none when it fits the
// launcher's buffers.
const char* refusal(const char* program, const char* args) {
  if (std::strlen(program) > LAUNCH_MAX_PATH)
    return "Program name too long (at most 80 characters).";
  if (!str_contains(program, '\\') && !str_contains(program, '.') &&
      std::strlen(program) > LAUNCH_MAX_BARE_NAME)
    return "Program name too long (at most 9 characters without extension).";
  if (args && std::strlen(args) > LAUNCH_MAX_ARGUMENTS)
    return "Arguments too long (at most 124 characters).";
  return nullptr;
}

void wait_for_key() {
  dos_write_console("Press any key to return to shell.\n");
  if (dos_read_key() == KEY_EXTENDED) dos_read_key();  // an extended key's scan code
}

void repaint() {
  redraw_all();
  cursor_update(CURSOR_SAVE);
}

}  // namespace

uint16_t run_program(const char* dir, const char* program, const char* args, uint8_t key_wait) {
  if (!program) program = "";
  const uint8_t mode = video_mode;
  char* directory = current_directory();
  if (!directory) {
    show_out_of_memory();
    return DOSERR_NO_MEMORY;
  }
  if (const char* reason = refusal(program, args)) {
    show_error(reason);
    mem_free(directory);
    repaint();
    return DOSERR_INVALID_FUNCTION;
  }
  char* searched = nullptr;
  const char* path = program;
  if (!str_contains(program, '\\')) {
    char message[LAUNCH_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "Cannot find %s", program);
    searched = find_program(program);
    if (!searched) {
      show_error(message);
      mem_free(directory);
      repaint();
      return DOSERR_FILE_NOT_FOUND;
    }
    path = searched;
  }
  const bool has_dir = dir && dir[0];
  char* absolute = nullptr;
  if (has_dir && searched) {
    absolute = absolute_path(searched, directory);
    if (!absolute) {
      show_out_of_memory();
      mem_free(searched);
      mem_free(directory);
      repaint();
      return DOSERR_NO_MEMORY;
    }
    path = absolute;
  }

  bool switched_drive = false;
  uint16_t code = 0;
  if (has_dir) {
    if (dir[0] != '\\' && dir[1] == ':') {
      select_drive(dir[0]);
      switched_drive = true;
    }
    // A program is never run in a directory other than the one asked for.
    code = dos_change_directory(dir);
  }
  bool started = false;
  if (code == 0) {
    set_video_mode(TEXT_MODE);
    restore_interrupt_vectors();
    code = exec_program(path, args);
    started = true;
  }
  if (switched_drive) restore_drive();
  dos_change_directory(directory);
  if (started) {
    if (key_wait == 1) wait_for_key();
    install_interrupt_handlers();
    set_video_mode(mode);
  }
  mem_free(absolute);
  mem_free(searched);
  mem_free(directory);
  repaint();
  if (code != 0) show_error_code(code);
  return code;
}

uint8_t run_command(const char* dir, const char* command) {
  if (!command) command = "";
  if (std::strlen(command) > LAUNCH_MAX_COMMAND) {
    show_error("Command too long (at most 123 characters).");
    return 0;
  }
  char* line = static_cast<char*>(mem_alloc(COMMAND_LINE_SIZE));
  if (!line) {
    show_out_of_memory();
    return 0;
  }
  std::snprintf(line, COMMAND_LINE_SIZE, "/C %s", command);
  run_program(dir, "COMMAND.COM", line, LAUNCH_KEY_WAIT);
  mem_free(line);
  return 1;
}

char* find_program(const char* name) {
  if (str_contains(name, '.')) return find_file(name);
  if (std::strlen(name) > LAUNCH_MAX_BARE_NAME) return nullptr;
  char* candidate = static_cast<char*>(mem_alloc(LAUNCH_CANDIDATE_SIZE));
  if (!candidate) {
    show_out_of_memory();
    return nullptr;
  }
  static const char* const extensions[] = {".COM", ".EXE", ".BAT"};
  char* found = nullptr;
  for (const char* extension : extensions) {
    std::snprintf(candidate, LAUNCH_CANDIDATE_SIZE, "%s%s", name, extension);
    found = find_file(candidate);
    if (found) break;
  }
  mem_free(candidate);
  return found;
}

char* find_file(const char* name) {
  char* path = static_cast<char*>(mem_alloc(LAUNCH_PATH_SIZE));
  if (!path) return nullptr;
  const size_t name_length = std::strlen(name);
  if (name_length <= LAUNCH_MAX_PATH && file_found(name)) {
    std::memcpy(path, name, name_length + 1);
    return path;
  }
  // Every element of the PATH, from the first; an empty element ends the
  // search, and one too long to hold the name is passed over.
  for (uint16_t i = 0;; ++i) {
    char* element = list_item(path_env, i);
    if (!element) break;
    const size_t length = std::strlen(element);
    const bool usable = length > 0 && length + 1 + name_length <= LAUNCH_MAX_PATH;
    if (usable) std::snprintf(path, LAUNCH_PATH_SIZE, "%s\\%s", element, name);
    mem_free(element);
    if (length == 0) break;
    if (usable && file_found(path)) return path;
  }
  mem_free(path);
  return nullptr;
}

bool build_command_tail(uint8_t tail[COMMAND_TAIL_SIZE], const char* args) {
  if (!args) {
    tail[0] = 0;
    tail[1] = CARRIAGE_RETURN;
    return true;
  }
  const size_t n = std::strlen(args);
  if (n > LAUNCH_MAX_ARGUMENTS) return false;
  tail[0] = static_cast<uint8_t>(n + 1);
  std::memcpy(tail + 1, args, n);
  tail[1 + n] = ' ';
  tail[2 + n] = CARRIAGE_RETURN;
  return true;
}

void build_parameter_block(uint8_t block[PARAMETER_BLOCK_SIZE], FarAddress tail, uint16_t psp) {
  std::memset(block, 0, PARAMETER_BLOCK_SIZE);
  const FarAddress fcb1{0x5C, psp};
  const FarAddress fcb2{0x6C, psp};
  // Word 0 stays 0: the program gets a copy of the shell's environment.
  std::memcpy(block + 2, &tail, sizeof tail);
  std::memcpy(block + 6, &fcb1, sizeof fcb1);
  std::memcpy(block + 10, &fcb2, sizeof fcb2);
}

uint16_t exec_program(const char* path, const char* args) {
  // DOS is handed both by segment:offset: they must lie below 1 MB.
  auto* tail = static_cast<uint8_t*>(far_alloc_dos(COMMAND_TAIL_SIZE));
  auto* block = static_cast<uint8_t*>(far_calloc_dos(PARAMETER_BLOCK_SIZE));
  if (!tail || !block) {
    far_free(tail);
    far_free(block);
    return DOSERR_NO_MEMORY;
  }
  uint16_t code = DOSERR_INVALID_FUNCTION;  // arguments that do not fit a tail
  if (build_command_tail(tail, args)) {
    build_parameter_block(block, far_address(tail), dos_get_psp());
    code = dos_exec(path, block);
  }
  far_free(tail);
  far_free(block);
  return code;
}

void select_drive(char letter) {
  saved_drive = static_cast<uint8_t>(dos_get_drive() + 1);
  uint8_t drive = static_cast<uint8_t>(static_cast<uint8_t>(letter) - 0x40);
  if (drive > 0x20) drive = static_cast<uint8_t>(drive - 0x20);
  dos_select_drive(static_cast<uint8_t>(drive - 1));
}

void restore_drive() { dos_select_drive(static_cast<uint8_t>(saved_drive - 1)); }
