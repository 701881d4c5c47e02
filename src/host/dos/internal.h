// Records shared by the kernel's service files; not for outside use.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/dos/names.h"

// A buffered stream over a host file, with DOS text or binary semantics.
// Its buffer either reads or writes (see streams.cpp): reading, [next,
// limit) are the file's bytes not yet handed out; writing, [buffer, next)
// wait to be written and limit is the buffer's end. The file position is
// `begin` plus next's place in the buffer either way. `next` and `end` are
// the window that the byte calls use inline (platform/dos.h). Its first
// fields are one cache line: fgetc and fputc read and write them on every
// call, and a stream whose fields straddled two lines made a 1 GiB paste
// take half as long again.
struct alignas(64) DosFile : DosStreamWindow {
  int fd = -1;
  std::unique_ptr<unsigned char[]> buffer;
  size_t capacity = 0;
  unsigned char* limit = nullptr;
  long begin = 0;  // the file offset of buffer[0]
  enum class State : uint8_t { kReading, kWriting } state = State::kReading;
  bool text = false;
  bool readable = false, writable = false;
  bool append = false;  // every write goes to the end of the file
  uint8_t flags = 0;  // 01h reading, 02h writing, 10h end of file, 20h error, 80h both
  // A file written anew goes into `scratch` (host/dos/scratch.h), renamed
  // over `target` at a close without error; both "" for the others.
  std::string scratch, target;
};

namespace host {

// Longest directory path DOS holds (47h's buffer less its terminator), and
// longest path string a caller may pass (an ASCIIZ of 128 bytes).
inline constexpr size_t kMaxDirectory = 63;
inline constexpr size_t kMaxPathInput = 127;
// The largest position a DOS file pointer (42h) holds.
inline constexpr long kMaxFilePosition = 0x7FFFFFFF;

// A DOS path resolved to the host.
struct ResolvedPath {
  uint8_t drive = 0;                       // 0 = A
  std::vector<std::string> components;     // DOS names below the root
  std::vector<std::string> host_components;  // their host names
  std::string host;                        // host path of the whole path
  std::string host_parent;                 // host directory holding the last component
  std::string last;                        // last component as DOS reads it ("" = root)
  std::string last_raw;                    // last component as written (patterns)
  bool exists = false;                     // the last component names an entry
  bool is_dir = false;
  bool is_root() const { return components.empty() && last.empty(); }
  // "DOS\UTIL" of the directory path (components, without drive).
  std::string dos_directory() const;
  // The same with the last component: the whole path below the root.
  std::string dos_full() const;
};

// One directory's entries as 4Eh/4Fh hand them out, with the attributes,
// size and time asked of the host once per entry when the listing was read.
// Searches of the directory share it while the directory is unchanged.
struct DirListing {
  // An entry's figures and its DOS name (the name table's, or the volume
  // label of a search that asks for it), NUL-padded, laid out as a find
  // record holds them: a find-next copies them in one move.
  struct Entry {
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    char name[13];
  } __attribute__((packed));
  // "." and ".." first (the directory's own figures), then the entries in
  // name-table order.
  std::vector<Entry> entries;
  uint8_t match_bits = 0;  // the entries' hidden, system and directory bits, or'ed
  // What the listing was read from, to tell whether it still holds.
  std::shared_ptr<const DirTable> table;
  uint64_t device = 0, inode = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
  uint64_t writes = 0;     // the kernel's write count at the read
  bool reusable = false;   // the directory had not changed for a while
};

// A search of 4Eh/4Fh: its listing, what it matches and where it stands,
// as places in the listing's entries (the dots first).
struct SearchState {
  std::shared_ptr<const DirListing> listing;
  FcbPattern pattern{};
  bool match_all = false;  // the pattern is all wildcards
  bool dots = false;       // "." and ".." come first (a subdirectory, directories asked for)
  uint8_t mask = 0;
  const DirListing::Entry* first = nullptr;  // the listing's entries
  const DirListing::Entry* end = nullptr;    // past its last
  // Every entry from here on matches (the one after the dots when every
  // entry does: the next is then the next one); `end` when not so.
  const DirListing::Entry* all_from = nullptr;
  const DirListing::Entry* next = nullptr;  // the next match
};
struct DosKernel::Search : SearchState {
  uint32_t id = 0;
  uint64_t tail = 0;  // the record's last state bytes as this search leaves them, the count left out
};

// DOS attributes of a host entry: directory, read-only when we cannot write
// it, hidden for dot-files, system for devices, pipes and sockets, archive
// for files.
uint8_t host_attributes(const std::string& host_path, const std::string& host_name,
                        const struct stat& st);
// Packed DOS time and date of a host time stamp, clamped to 1980-2107.
void dos_time_date(time_t when, uint16_t* time, uint16_t* date);
std::string join_host(const std::string& dir, const std::string& name);

}  // namespace host
