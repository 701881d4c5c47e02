// DOS drives, directories, find, attributes, disk free, streams and the
// environment: the machine's DOS kernel does the work.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/dos/kernel.h"
#include "host/machine.h"
#include "platform/dos.h"

namespace {
// Asks for the machine's kernel on each call and keeps no reference here, so the wrappers below
// hold no state of their own.
host::DosKernel& dos() { return host::machine().dos(); }
}  // namespace

uint8_t dos_get_drive() { return dos().get_drive(); }
uint8_t dos_select_drive(uint8_t drive) { return dos().select_drive(drive); }
uint16_t dos_get_directory(uint8_t drive, char buffer[64]) { return dos().get_directory(drive, buffer); }
uint16_t dos_change_directory(const char* path) { return dos().change_directory(path); }
uint16_t dos_make_directory(const char* path) { return dos().make_directory(path); }
uint16_t dos_remove_directory(const char* path) { return dos().remove_directory(path); }
uint16_t dos_delete_file(const char* path) { return dos().delete_file(path); }
void dos_set_user_deletes(bool on) { dos().set_user_deletes(on); }
uint16_t dos_rename(const char* from, const char* to) { return dos().rename(from, to); }
uint16_t dos_get_attributes(const char* path, uint16_t* attributes) {
  return dos().get_attributes(path, attributes);
}
bool dos_same_file(const char* a, const char* b) { return dos().same_file(a, b); }
DiskFree dos_disk_free(uint8_t drive) { return dos().disk_free(drive); }

void dos_set_dta(FindRecord* record) { dos().set_dta(record); }
FindRecord* dos_get_dta() { return dos().get_dta(); }
// The return value is only a status: the match goes into the record given to dos_set_dta, so that
// comes first. The record also holds the search state dos_find_next goes on from, so a nested
// search needs a record of its own.
uint16_t dos_find_first(const char* pattern, uint16_t attributes) {
  return dos().find_first(pattern, attributes);
}
uint16_t dos_find_next() { return dos().find_next(); }

DosFile* dos_fopen(const char* path, const char* mode) { return dos().fopen(path, mode); }
int dos_fclose(DosFile* file) { return dos().fclose(file); }
// Reached from the inline dos_fgetc when `file` is not the stream in dos_reading or its window is
// used up. It must go to the kernel, since calling dos_fgetc here would recurse.
int dos_fgetc_rest(DosFile* file) { return dos().fgetc(file); }
char* dos_fgets(char* buffer, int size, DosFile* file) { return dos().fgets(buffer, size, file); }
size_t dos_fread(void* buffer, size_t size, size_t count, DosFile* file) {
  return dos().fread(buffer, size, count, file);
}
int dos_fputc_rest(int c, DosFile* file) { return dos().fputc(c, file); }
int dos_fputs(const char* text, DosFile* file) { return dos().fputs(text, file); }
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosFile* file) {
  return dos().fwrite(buffer, size, count, file);
}
long dos_ftell(DosFile* file) { return dos().ftell(file); }
int dos_fseek(DosFile* file, long offset, int whence) { return dos().fseek(file, offset, whence); }
void dos_rewind(DosFile* file) { dos().rewind(file); }
int dos_feof(DosFile* file) { return dos().feof(file); }
int dos_ferror(DosFile* file) { return dos().ferror(file); }
uint8_t dos_fflags(DosFile* file) { return dos().fflags(file); }

// Formats first and writes after, so the text reaches the stream in a single fwrite. Returns the
// formatted length, or -1 when formatting fails or the write comes up short.
int dos_fprintf(DosFile* file, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return -1;
  const char* text = small;
  std::vector<char> large;
  // `n` leaves out the terminator, so 255 characters still fit in `small`, while 256 need a
  // `large` of 257 bytes.
  if (static_cast<size_t>(n) >= sizeof small) {
    large.resize(static_cast<size_t>(n) + 1);
    // The first vsnprintf used up `args`, so the list has to be started again before the second
    // pass.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text = large.data();
  }
  // Passing the length instead of relying on the terminator keeps a zero byte printed by %c, and
  // what follows it.
  size_t written = dos().fwrite(text, 1, static_cast<size_t>(n), file);
  return written == static_cast<size_t>(n) ? n : -1;
}

const char* dos_getenv(const char* name) { return dos().getenv(name); }
