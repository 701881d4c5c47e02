// 8.3 names over host names: validity, DOS truncation, the name table of one
// host directory (with its stable aliases) and DOS wildcard matching.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// What the name table needs to know of one host entry.
struct HostName {
  std::string name;
  bool is_dir = false;
  bool is_executable = false;  // a regular file with an execute bit
};

struct NamedEntry {
  std::string host_name;
  std::string dos_name;  // "NAME.EXT" or "NAME", upper case
  bool is_dir = false;
  uint32_t read_index = 0;  // its host name's place among the names given to assign_dos_names
};

// True when `e`'s DOS name is an alias of its host name: neither the host
// name itself nor the NAME.EXE of an extension-less host program.
bool is_alias(const NamedEntry& e);

// True when `name` (any case) is a valid 8.3 name: 1-8 name characters, and
// optionally a dot and 1-3 extension characters.
bool is_valid_83(std::string_view name);
std::string upper_ascii(std::string_view text);

// A path component as DOS reads it: upper case, the name cut to 8 and the
// extension to 3 characters. Null for an invalid one (bad characters, more
// than one dot, empty). Wildcards are allowed only with `allow_wildcards`.
// With KeepCase::kYes the characters keep their case (the host name of a
// new entry).
enum class KeepCase : bool { kNo, kYes };
std::optional<std::string> dos_component(std::string_view component, bool allow_wildcards,
                                         KeepCase keep_case = KeepCase::kNo);

// The DOS names handed out so far in one directory: host name -> DOS name.
using HandedOut = std::map<std::string, std::string>;

// Gives every host name one unique DOS name. Deterministic for a given set
// of names: valid 8.3 names keep their own (upper-cased), then executable
// extension-less files become NAME.EXE, then the rest get NAME~N aliases,
// each group in host-name order. The result is sorted by DOS name.
// With `handed_out`, a name handed out before keeps its DOS name, and no
// newcomer gets an alias handed out before (even one whose entry is gone):
// an alias, once given, never names another entry.
std::vector<NamedEntry> assign_dos_names(std::vector<HostName> names,
                                         const HandedOut* handed_out = nullptr);

// DOS wildcard pattern in its 11-character form (name and extension fields,
// `*` filling the rest of its field with `?`).
struct FcbPattern {
  char field[11];
  bool has_wildcards;
};
std::optional<FcbPattern> fcb_pattern(std::string_view pattern);
bool fcb_matches(const FcbPattern& pattern, std::string_view dos_name);

// The name table of one host directory.
struct DirTable {
  std::vector<NamedEntry> entries;          // sorted by DOS name
  // By binary search: a map beside the entries would double the memory a
  // directory of many thousand entries takes.
  const NamedEntry* find(const std::string& dos_name) const;
};

// Work on a directory's entries that runs in threads of its own while
// their names are made: begun once the directory has been read, with the
// open directory and the host names in the order the host gave them (an
// entry's `read_index` is its place there), and ended before table()
// returns. Only a table read anew begins it.
class BesideNaming {
 public:
  virtual void begin(int dir, const std::vector<const char*>& names) = 0;
  virtual void end() = 0;

 protected:
  ~BesideNaming() = default;
};

// Name tables of host directories, re-read when a directory changes. The
// names handed out in a directory are remembered for the life of the cache
// (by the directory's device and inode, so every path to it shares them).
class NameCache {
 public:
  // Null when the directory cannot be read.
  std::shared_ptr<const DirTable> table(const std::string& host_dir, BesideNaming* beside = nullptr);
  void invalidate(const std::string& host_dir);
  // The names handed out, as text ("DEVICE INODE HOST<TAB>DOS" a line, with
  // '\\', tab and newline in host names escaped), and the same taken over
  // from another cache: a directory it names gets exactly its names.
  std::string handed_out_text() const;
  void adopt(std::string_view text);
  // A new entry of `host_dir`, made under the DOS name `dos_name`, answers
  // to it for the rest of the run, taking it over from an entry gone
  // before that held it (the next table gives it so).
  void name_new_entry(const std::string& host_dir, const std::string& host_name, const std::string& dos_name);
  // The one host name that the alias `dos_name` was handed out for in this
  // run, in whichever directory; none when it was handed out for several
  // different ones, or never.
  std::optional<std::string> sole_host_name_of(const std::string& dos_name) const;

 private:
  // What a directory has handed out: its last table, the names of entries
  // gone since (the table itself holds those of the rest, so a large
  // directory's names are not kept twice), and those of new entries named
  // at their making, which the next table takes in.
  struct HandedOutIn {
    std::shared_ptr<const DirTable> last;
    HandedOut gone;
    HandedOut named;
  };
  std::map<std::pair<uint64_t, uint64_t>, HandedOutIn> handed_out_;
  struct Slot {
    uint64_t device = 0, inode = 0;
    int64_t mtime_ns = 0, ctime_ns = 0;
    std::shared_ptr<const DirTable> table;
  };
  std::map<std::string, Slot> slots_;
};

}  // namespace host
