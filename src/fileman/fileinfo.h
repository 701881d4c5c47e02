// The file and drive information windows: plain snapshots without a
// handler, made of labels once and only moved, minimised or closed by the
// window manager. Sizes are written by one rule, format_size.
#pragma once
#include <cstdint>

struct Window;

// The figures of DOS function 36h in the order the windows show them. (The
// platform's DiskFree is the register view of the same call.)
struct DiskFreeInfo {
  uint16_t total_clusters;      // DX
  uint16_t available_clusters;  // BX
  uint16_t sectors_per_cluster; // AX
  uint16_t bytes_per_sector;    // CX
};

enum : uint16_t {
  DRIVE_INFO_TEXT_SIZE = 102,  // the drive window's title and labels
  FILE_INFO_TEXT_SIZE = 86,    // the file window's labels
  SIZE_TEXT_SIZE = 32,         // format_size's result
};

// "Drive X - Info" for the drive the directory text names. A lower-case
// drive letter in `dir` is made upper case in place. Returns the window, or
// null ("Not enough memory." shown).
Window* drive_info_open(char* dir);
// Name, directory, size and attributes of `entry`; `path` is dir + entry.
Window* file_info_open(const char* dir, const char* entry, const char* path);

// The drive's figures in one static record, or null when DOS reports an
// invalid drive. An empty text or one starting with a backslash means the
// current drive.
const DiskFreeInfo* disk_free(const char* dir);
// The file's length in bytes, from a seek to its end; -1 when it cannot be
// opened or is too big for DOS's 32-bit file positions (2 GiB or more).
int32_t file_size(const char* path);
// "512 bytes", "19 kilobytes", "11 megabytes": in a static buffer valid
// until the next call.
const char* format_size(uint64_t count);
