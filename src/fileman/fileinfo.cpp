// The drive and file information windows and the size rule they share.
#include "fileman/fileinfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/window.h"
#include "platform/dos.h"
#include "ui/widget.h"

namespace {

const char* const kUnitWords[3] = {"bytes", "kilo", "mega"};

struct AttributeLabel {
  uint8_t bit;
  const char* text;
};
const AttributeLabel kAttributeLabels[] = {
    {ATTR_READ_ONLY, "Read only"}, {ATTR_HIDDEN, "Hidden"},       {ATTR_SYSTEM, "System"},
    {ATTR_VOLUME, "Volume ID"},    {ATTR_DIRECTORY, "Directory"}, {ATTR_ARCHIVE, "Archive"},
};

DiskFreeInfo disk_figures;
char size_text[SIZE_TEXT_SIZE];

bool add_text(Window* w, int16_t x, int16_t y, const char* text) {
  return add_label(w, x, y, text, settings.text_colour) != nullptr;
}

// One formatted label, cut to `size` bytes.
template <typename... Args>
bool add_formatted(Window* w, int16_t y, size_t size, const char* format, Args... args) {
  char text[DRIVE_INFO_TEXT_SIZE];
  std::snprintf(text, size < sizeof text ? size : sizeof text, format, args...);
  return add_text(w, 10, y, text);
}

bool add_drive_labels(Window* w, const DiskFreeInfo& d) {
  const uint64_t cluster = uint64_t{d.sectors_per_cluster} * d.bytes_per_sector;
  const size_t n = DRIVE_INFO_TEXT_SIZE;
  const unsigned total = d.total_clusters, available = d.available_clusters;
  const unsigned sectors = d.sectors_per_cluster, bytes = d.bytes_per_sector;
  if (!add_formatted(w, 10, n, "Total clusters: %u", total) ||
      !add_formatted(w, 30, n, "Available clusters: %u", available) ||
      !add_formatted(w, 50, n, "Sectors/cluster: %u", sectors) ||
      !add_formatted(w, 70, n, "Bytes per sector: %u", bytes))
    return false;
  // format_size's buffer is reused, so each size is used before the next.
  if (!add_formatted(w, 90, n, "Drive size: %s", format_size(cluster * total))) return false;
  return add_formatted(w, 110, n, "Free space: %s", format_size(cluster * available));
}

// The attributes of the entry; a directory entry is asked for by its plain
// path, since the listed name ends with a backslash. False when there are
// none to show.
bool entry_attributes(const char* path, uint16_t* attributes) {
  char plain[FILE_INFO_TEXT_SIZE];
  std::snprintf(plain, sizeof plain, "%s", path);
  const size_t n = std::strlen(plain);
  if (n > 1 && plain[n - 1] == '\\' && plain[n - 2] != ':') plain[n - 1] = '\0';
  return dos_get_attributes(plain, attributes) == DOSERR_NONE;
}

bool add_file_labels(Window* w, const char* dir, const char* entry, const char* path) {
  const size_t n = FILE_INFO_TEXT_SIZE;
  const int32_t size = file_size(path);
  // A file that cannot be opened (a directory among them) has no size to give.
  const char* size_shown = size < 0 ? "unknown" : format_size(static_cast<uint64_t>(size));
  if (!add_formatted(w, 10, n, "File name: %s", entry) ||
      !add_formatted(w, 30, n, "Directory: %s", dir) ||
      !add_formatted(w, 50, n, "Size: %s", size_shown) || !add_text(w, 10, 70, "Attributes:"))
    return false;
  uint16_t attributes = 0;
  if (!entry_attributes(path, &attributes)) return true;
  int16_t y = 70;
  for (const AttributeLabel& a : kAttributeLabels) {
    if (!(attributes & a.bit)) continue;
    if (!add_text(w, 70, y, a.text)) return false;
    y = static_cast<int16_t>(y + 20);
  }
  return true;
}

}  // namespace

const char* format_size(uint64_t count) {
  const unsigned long long v = count;
  if (v > 0xA00000ull)
    std::snprintf(size_text, sizeof size_text, "%llu %s%s", v >> 20, kUnitWords[2], kUnitWords[0]);
  else if (v > 0x2800ull)
    std::snprintf(size_text, sizeof size_text, "%llu %s%s", v >> 10, kUnitWords[1], kUnitWords[0]);
  else
    std::snprintf(size_text, sizeof size_text, "%llu %s", v, kUnitWords[0]);
  return size_text;
}

int32_t file_size(const char* path) {
  DosFile* file = dos_fopen(path, "rb");
  if (!file) return -1;
  // The position at the end is the size, without reading a byte; a file too
  // big for DOS's 32-bit positions fails the seek and has no size to give.
  long size = dos_fseek(file, 0, 2) == 0 ? dos_ftell(file) : -1;
  dos_fclose(file);
  if (size < 0 || size > INT32_MAX) size = -1;
  return static_cast<int32_t>(size);
}

const DiskFreeInfo* disk_free(const char* dir) {
  uint8_t drive = 0;
  if (dir[0] != '\0' && dir[0] != '\\') drive = static_cast<uint8_t>(static_cast<uint8_t>(dir[0]) - 64);
  const DiskFree r = dos_disk_free(drive);
  if (r.ax == 0xFFFF) return nullptr;
  disk_figures.total_clusters = r.dx;
  disk_figures.available_clusters = r.bx;
  disk_figures.sectors_per_cluster = r.ax;
  disk_figures.bytes_per_sector = r.cx;
  return &disk_figures;
}

Window* drive_info_open(char* dir) {
  if (static_cast<uint8_t>(dir[0]) >= 'a') dir[0] = static_cast<char>(dir[0] - 32);
  char title[DRIVE_INFO_TEXT_SIZE];
  std::snprintf(title, sizeof title, "Drive %c - Info", dir[0]);
  Window* w = window_create(-1, -1, 180, 150, title, MAXIMIZABLE, MINIMIZABLE, nullptr, nullptr);
  if (!w) return nullptr;  // window_create has shown "Not enough memory."
  const DiskFreeInfo* d = disk_free(dir);
  return window_finish(w, !d || add_drive_labels(w, *d));
}

Window* file_info_open(const char* dir, const char* entry, const char* path) {
  Window* w = window_create(-1, -1, 200, 150, entry, MAXIMIZABLE, MINIMIZABLE, nullptr, nullptr);
  if (!w) return nullptr;
  return window_finish(w, add_file_labels(w, dir, entry, path));
}
