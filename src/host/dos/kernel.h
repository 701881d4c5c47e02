// The DOS kernel of the virtual PC: drives, directories, find, attributes,
// disk figures and file streams over host directories. Start reading here.
//
// Drive letters map to host directories (C: = the host root by default,
// read-only outside the user's home, the runtime directory and the
// temporary directory; A: and B: are floppy drives with no disk unless
// mapped). The current
// directory at start is the host working directory in DOS form; one too
// deep for DOS (over 63 characters) becomes the root of the first free
// drive letter instead. A DOS path is
// resolved lexically on the DOS side, component by component: `..` never
// climbs above its drive's root, so a mapped folder is a sandbox. Every host
// directory gets a name table (host/dos/names.h) that gives each host entry
// one unique upper-case 8.3 name: valid 8.3 names stand for themselves,
// executable extension-less host files become NAME.EXE, everything else gets
// a stable alias (LONGFI~1.TXT).
//
// Files by service: drives.cpp (drive map, current drive and directories,
// critical errors, disk free), paths.cpp (DOS path -> host path), names.cpp
// (8.3 names, aliases, wildcard matching), find.cpp (4Eh/4Fh), files.cpp
// (directory and file operations), streams.cpp (buffered DOS streams),
// environment.cpp (PATH and the drive map for companions).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/options.h"
#include "platform/dos.h"

namespace host {

class Machine;
class NameCache;
class ScratchFiles;
struct DirListing;
struct DirTable;
class EntryAnswers;
struct NamedEntry;
struct ResolvedPath;

// The sectors-per-cluster, clusters and bytes-per-sector figures of a host
// file system of `total_bytes` with `free_bytes` available, in what 16-bit
// registers hold (512-byte sectors, power-of-two clusters, capped).
DiskFree disk_figures(uint64_t total_bytes, uint64_t free_bytes);

// The drive map as companions receive it ("C=/;D=/tmp/x:ro", see
// DosKernel::drive_map_environment) back into drive options.
std::vector<DriveOption> parse_drive_map(const std::string& text);

class DosKernel {
 public:
  // Interrupt 24h as the kernel raises it: (AX, DI) -> the handler's AL.
  using CriticalErrorHandler = std::function<uint8_t(uint16_t ax, uint16_t di)>;

  // Reads the drive map, working directory and PATH from machine.options()
  // and raises critical errors through machine.raise_critical_error.
  explicit DosKernel(Machine& machine);
  // The same without a machine (companions, tests).
  DosKernel(const Options& options, CriticalErrorHandler critical_error);
  ~DosKernel();
  DosKernel(const DosKernel&) = delete;
  DosKernel& operator=(const DosKernel&) = delete;

  // --- Drives and directories (19h, 0Eh, 47h, 3Bh, 39h, 3Ah, 41h, 56h, 4300h, 36h)
  uint8_t get_drive() const { return current_drive_; }  // 0 = A
  uint8_t select_drive(uint8_t drive);  // returns the number of drive letters
  uint16_t get_directory(uint8_t drive, char buffer[64]);
  uint16_t change_directory(const char* path);
  uint16_t make_directory(const char* path);
  uint16_t remove_directory(const char* path);
  uint16_t delete_file(const char* path);
  uint16_t rename(const char* from, const char* to);
  uint16_t get_attributes(const char* path, uint16_t* attributes);
  // True when both paths exist and name the same host file or directory
  // (device and inode, through drives, aliases and links). Raises no
  // critical error.
  bool same_file(const char* a, const char* b);
  DiskFree disk_free(uint8_t drive);  // 0 = default, 1 = A

  // The user's own deletes: while on, 41h moves a file on a host drive into
  // the user's Trash (host/dos/trash.h), and the programs started meanwhile
  // are told to do the same with what they delete (ORVANDEL_TRASH=1, which
  // DELTREE heeds). The file manager's Delete turns it on around its 41h and
  // its DELTREE; a move's removal of its source happens outside, so it is
  // gone for good (the data lives on at the target). Never on when the
  // trash option is off; where no Trash can take an entry, the delete is
  // permanent as before.
  void set_user_deletes(bool on) { user_deletes_ = on && trash_allowed_; }
  bool user_deletes() const { return user_deletes_; }

  // --- Find first / find next (1Ah, 2Fh, 4Eh, 4Fh)
  void set_dta(FindRecord* record) { dta_ = record ? record : &default_dta_; }
  FindRecord* get_dta() const { return dta_; }
  uint16_t find_first(const char* pattern, uint16_t attributes);
  uint16_t find_next();
  // Tells the kernel that host files may have changed behind its back (a
  // started program ran), so no listing read before is used again.
  void note_outside_writes() { ++writes_; }

  // --- Streams (dos_fopen ...). Null or EOF on failure; `last_error` says why.
  DosFile* fopen(const char* path, const char* mode);
  int fclose(DosFile* file);
  int fgetc(DosFile* file);
  char* fgets(char* buffer, int size, DosFile* file);
  size_t fread(void* buffer, size_t size, size_t count, DosFile* file);
  int fputc(int c, DosFile* file);
  int fputs(const char* text, DosFile* file);
  size_t fwrite(const void* buffer, size_t size, size_t count, DosFile* file);
  long ftell(DosFile* file);
  int fseek(DosFile* file, long offset, int whence);
  void rewind(DosFile* file);
  int feof(DosFile* file);
  int ferror(DosFile* file);
  uint8_t fflags(DosFile* file);
  // The DOS error of the last failed call (also for fopen).
  uint16_t last_error() const { return last_error_; }

  // --- Environment
  // PATH: the --path option, or by default the DOS form of the working
  // directory at start-up (where the companion programs live). COMSPEC:
  // COMMAND.COM in that same directory. Null for any other name.
  const char* getenv(const char* name) const;

  // --- For the program runner and BIOS
  // The host path of an existing file or directory (error 2 or 3 when there
  // is none, 15 for an unknown drive). With `must_exist` false the last
  // component may be new: its host name is then the DOS name as given.
  std::optional<std::string> host_path(const char* dos_path, uint16_t* error,
                                       bool must_exist = true);
  // The DOS form of a host path (best effort: the drive whose root holds it
  // most closely, names through the name tables); "" when no drive holds it.
  std::string dos_path(const std::string& host_path);
  // "A=/floppy;C=/:writable=/home/anna,/tmp;D=/tmp/x:ro": letter, '=',
  // host directory, ':ro' for a read-only drive, and for the default C: its
  // writable places after ':writable=', ','-separated; '%', ';', ',' and ':'
  // inside a directory are written %25, %3B, %2C, %3A.
  std::string drive_map_environment() const;
  // The host directory of the current drive's current directory.
  std::string current_host_directory();
  // What the drive map says of a change at `host_path` (a file written, an
  // entry made, removed or renamed), judged by its canonical path: through
  // every link, or, with Through::kEntry, through the links of its directory
  // only (a link that is itself removed or replaced is not followed).
  //   kAllowed        a writable drive holds it
  //   kReadOnlyDrive  a :ro drive's directory holds it, whichever letter or
  //                   link reaches it
  //   kReadOnlyArea   only the default C: holds it, outside the places it
  //                   may write (default_writable())
  //   kOffMap         no drive holds it (a link led off the map)
  // A drive mapped to a folder makes that folder writable through every
  // letter that reaches it, the default C: included.
  enum class Change : uint8_t { kAllowed, kReadOnlyDrive, kReadOnlyArea, kOffMap };
  enum class Through : uint8_t { kLinks, kEntry };
  Change change_verdict(const std::string& host_path, Through through = Through::kLinks) const;
  // The default C: (the host root, when no mapping names C:) is read-only
  // except below these canonical host directories: the user's home, the
  // run's runtime directory and its temporary directory. Empty when C: is
  // mapped.
  const std::vector<std::string>& default_writable() const { return default_writable_; }
  // True when a change at `host_path` (through its links) is refused as
  // read-only: a :ro drive's directory, or the default C: outside its
  // writable places.
  bool is_read_only_host(const std::string& host_path) const;
  // True when drive `drive` (0 = A) is read-only or a read-only directory
  // lies inside it (C:, the host root, holds every other drive): whatever
  // mounts the drive whole must mount it read-only, or not at all.
  bool drive_reaches_read_only(uint8_t drive) const;
  // The 8.3 names handed out so far (NameCache::handed_out_text), and the
  // same taken over from the kernel that started us: every entry then has
  // the name the shell gave it.
  std::string names_table() const;
  void adopt_names_table(std::string_view text);
  // Makes the existing host directory `host_dir` current: on drive
  // `prefer` (0 = A) when that drive holds it, else on the drive whose root
  // holds it most closely. False (nothing changed) when no drive holds it or
  // its DOS form is too long.
  bool set_current_host_directory(const std::string& host_dir, int prefer = -1);
  // int 13h on A: or B: (BIOS drive 0 or 1): true only when a floppy is
  // mapped and its directory exists. The sector is the first 512 bytes of
  // DISK.IMG (any case) in that directory, or zeros.
  bool read_sector(uint8_t drive, void* buffer);

 private:
  struct Drive {
    bool mapped = false;
    std::string host_root;    // no trailing '/', "" for the host root
    bool read_only = false;   // :ro
    bool default_map = false; // the default C:, writable only in default_writable_
    std::string directory;    // current directory: "DOS\UTIL", "" at the root
    // The host name of each component of `directory`: the current directory
    // is the host directory it was set to, never its text looked up again.
    std::vector<std::string> directory_hosts;
  };
  // Where a host path lies on the DOS side: its drive and, per component,
  // the DOS name and the host name.
  struct Located {
    uint8_t drive = 0;
    std::vector<std::string> dos, host;
  };
  struct Search;
  enum class Access : uint8_t { kRead = 0, kWrite = 1 };
  enum : uint8_t { kAreaDos = 0, kAreaFat = 1, kAreaRoot = 2, kAreaFile = 3 };

  // drives.cpp
  void map_drives(const Options& options);
  uint8_t drive_count() const;
  uint16_t ensure_ready(uint8_t drive, Access access);
  // Write protection for a change in the directory `host_dir` (and of
  // `target` when given: an entry removed or renamed, Through::kEntry, or
  // an existing file written through its name, Through::kLinks); error 5,
  // with no critical error, for a change off the drive map.
  uint16_t ensure_writable(uint8_t drive, const std::string& host_dir, uint8_t area,
                           const std::string& target = "", Through through = Through::kEntry);
  void settle_map();  // the canonical roots of the drives, once they are mapped
  uint16_t raise(uint8_t drive, uint8_t code, Access access, uint8_t area, bool* retry);
  std::string root_path(uint8_t drive) const;
  static uint8_t area_of(const ResolvedPath& path);  // the disk area a write touches
  bool holds_current_directory(const ResolvedPath& dir) const;  // it or one below it is current

  // paths.cpp
  std::optional<Located> locate(const std::string& host_path, int prefer = -1);
  enum class Want : uint8_t { kExisting, kParent };
  uint16_t resolve(const char* dos_path, Want want, ResolvedPath* out);
  // Names that stay put: the entry last found under each alias, the long
  // host name a new entry made under an alias gets (the entry last found
  // under it, else the one host name the run handed it out for), and the
  // new entry answering to the name it was made under.
  void note_resolved(const NamedEntry& e);
  std::optional<std::string> long_name_of(const std::string& dos_name) const;
  void name_created(const ResolvedPath& r);

  // find.cpp: 4Fh apart from its common case, one step of a search, and
  // the listing of a host directory, read again unless the one kept still
  // holds.
  [[gnu::noinline]] uint16_t find_next_rest(FindRecord* r, uint32_t id, bool marked);
  bool step(FindRecord* r, Search& s);
  // `read_with_table`: the entries' answers, when they were asked while
  // `table` was read.
  std::shared_ptr<const DirListing> listing(const std::string& host_dir,
                                            const std::shared_ptr<const DirTable>& table,
                                            const EntryAnswers* read_with_table = nullptr);

  // streams.cpp
  // One of our open streams (else error 6). The stream of the call before
  // is known without a lookup.
  bool valid(DosFile* file) { return (file && file == last_valid_) || look_up(file); }
  bool look_up(DosFile* file);
  [[gnu::noinline]] int fgetc_rest(DosFile* file);
  [[gnu::noinline]] int fputc_rest(unsigned char byte, DosFile* file);
  // The byte calls' slots (platform/dos.h): a stream takes one when fgetc
  // or fputc reads or writes it, and leaves it when it turns the other way
  // or closes. The slots are the process's, shared by its kernels.
  static void take_slot(DosStreamSlot& slot, DosFile* file);
  static void leave_slot(DosStreamSlot& slot, const DosFile* file);
  static void leave_slots(const DosFile* file);
  void start_reading(DosFile* file);
  void start_writing(DosFile* file);
  bool refill(DosFile* file);  // a reading stream's next bytes; false at the end or on an error
  bool flush(DosFile* file);   // a writing stream's bytes out; false (and the error flag) on a failure
  bool put(DosFile* file, unsigned char byte);
  void settle(DosFile* file);
  // A stream written anew: its scratch file renamed over the target when
  // everything was written, else dropped. True when the target now holds it.
  bool finish_anew(DosFile* file);
  bool close_file(DosFile* file);

  uint16_t fail(uint16_t error) {
    last_error_ = error;
    return error;
  }

  CriticalErrorHandler critical_error_;
  Drive drives_[26];
  std::vector<std::string> read_only_roots_;  // canonical host roots of the :ro drives
  std::vector<std::string> writable_roots_;   // canonical roots of the other mapped drives
  std::string default_root_;                  // canonical root of the default C: ("" without one)
  std::vector<std::string> default_writable_;
  uint8_t current_drive_ = 2;
  std::string startup_dos_directory_;
  std::string path_env_;
  std::string comspec_env_;
  std::unique_ptr<NameCache> names_;
  std::unordered_map<std::string, std::string> alias_resolved_;  // alias -> host name last found under it
  std::unique_ptr<ScratchFiles> scratch_;
  FindRecord default_dta_{};
  FindRecord* dta_ = &default_dta_;
  std::vector<std::unique_ptr<Search>> searches_;  // the oldest first
  Search* newest_ = nullptr;                       // searches_' last, null when none
  void drop_newest();
  std::map<std::string, std::shared_ptr<const DirListing>> listings_;  // by host directory
  uint64_t writes_ = 0;  // files written through the kernel (streams) or by programs
  uint32_t next_search_id_ = 1;
  std::unordered_set<DosFile*> files_;
  DosFile* last_valid_ = nullptr;  // the stream the last call found open
  uint16_t last_error_ = 0;
  bool trash_allowed_ = true;  // the trash option
  bool user_deletes_ = false;
};

}  // namespace host
