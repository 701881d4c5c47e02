// Find first / find next (4Eh, 4Fh). A directory is listed once: its
// entries with their attributes, size and time go into a listing that every
// search of that directory shares, and that is read again as soon as the
// directory may have changed (see DosKernel::listing). A search holds only
// its listing, its pattern and where it stands; the record's reserved bytes
// hold its id, the drive and the pattern.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#include "host/dos/internal.h"

namespace host {
namespace {

constexpr size_t kMaxSearches = 64;
constexpr size_t kMaxListings = 64;
constexpr size_t kTrimEntries = 4096;
constexpr uint8_t kAttrMatchBits = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
// The date of an entry the host gives no time for, or one before DOS's
// first day: 1 January 1980 (with the time 0).
constexpr uint16_t kNoDate = (1 << 5) | 1;
// The coarsest time stamp tick of the file systems we meet (FAT's two
// seconds): a directory whose times are not older than this at the read may
// change again without its times moving, so its listing is not kept.
constexpr int64_t kTimestampTickNs = 2'000'000'000;

// What a search keeps in the find record's reserved bytes: the drive, the
// pattern and the attributes asked for and the count of entries given, as
// DOS keeps them, then the id of our search and a mark that tells a record
// we filled from one nobody did.
struct FindState {
  uint8_t drive;  // 1 = A
  char pattern[11];
  uint8_t attributes;
  uint16_t given;
  uint32_t id;
  uint8_t mark[2];
} __attribute__((packed));
static_assert(sizeof(FindState) == sizeof(FindRecord::reserved));
static_assert(offsetof(FindState, pattern) == 1 && offsetof(FindState, attributes) == 12 &&
              offsetof(FindState, given) == 13 && offsetof(FindState, id) == 15 &&
              offsetof(FindState, mark) == 19);
constexpr uint8_t kMark[2] = {'O', 'V'};
// The state's last fields, which a find-next reads and writes.
struct StateTail {
  uint16_t given;
  uint32_t id;
  uint8_t mark[2];
} __attribute__((packed));
static_assert(sizeof(StateTail) == sizeof(FindState) - offsetof(FindState, given) &&
              sizeof(StateTail) == sizeof(uint64_t));
// The count's bits in the tail as one word, and a count of one.
constexpr uint64_t kGivenBits = std::bit_cast<uint64_t>(StateTail{0xFFFF, 0, {0, 0}});
constexpr uint64_t kGivenOne = std::bit_cast<uint64_t>(StateTail{1, 0, {0, 0}});

// The record lies wherever the program put it: the state, or a field of
// it, is copied in and out, never used in place.
void write_state(FindRecord* r, const FindState& s) { std::memcpy(r->reserved, &s, sizeof s); }

void store_state(FindRecord* r, uint8_t drive, const FcbPattern& p, uint8_t attributes,
                 uint16_t given, uint32_t id) {
  FindState s{};
  s.drive = static_cast<uint8_t>(drive + 1);
  std::memcpy(s.pattern, p.field, sizeof s.pattern);
  s.attributes = attributes;
  s.given = given;
  s.id = id;
  std::memcpy(s.mark, kMark, sizeof s.mark);
  write_state(r, s);
}

// The one rule for a host entry's DOS attributes: a directory, a file
// (archive), or system for the rest (devices, pipes, sockets: nothing to
// open as a file); hidden for a dot-name; read-only when it has no write bit
// at all (also for a superuser, whom access() lets write everything) or
// `writable()` says we cannot write it, which is asked only when a write bit
// is set.
template <class Writable>
uint8_t dos_attributes(mode_t mode, const char* name, Writable writable) {
  uint8_t a = 0;
  if (S_ISDIR(mode)) a |= ATTR_DIRECTORY;
  else if (S_ISREG(mode)) a |= ATTR_ARCHIVE;
  else a |= ATTR_SYSTEM;
  if (name[0] == '.') a |= ATTR_HIDDEN;
  if (!(mode & 0222) || !writable()) a |= ATTR_READ_ONLY;
  return a;
}

static_assert(sizeof(DirListing::Entry::name) == sizeof(FindRecord::name));

void set_name(DirListing::Entry* e, std::string_view name) {
  std::memset(e->name, 0, sizeof e->name);
  std::memcpy(e->name, name.data(), std::min(name.size(), sizeof e->name - 1));
}

// The entry's fields lie as the record's do, from its attributes on.
static_assert(sizeof(DirListing::Entry) == sizeof(FindRecord) - offsetof(FindRecord, attributes) &&
              offsetof(DirListing::Entry, time) == offsetof(FindRecord, time) - offsetof(FindRecord, attributes) &&
              offsetof(DirListing::Entry, date) == offsetof(FindRecord, date) - offsetof(FindRecord, attributes) &&
              offsetof(DirListing::Entry, size) == offsetof(FindRecord, size) - offsetof(FindRecord, attributes) &&
              offsetof(DirListing::Entry, name) == offsetof(FindRecord, name) - offsetof(FindRecord, attributes));

void fill(FindRecord* r, const DirListing::Entry& e) {
  std::memcpy(&r->attributes, &e, sizeof e);
}

int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A DOS name in the 11-character form patterns are matched against, as
// fcb_matches makes it.
void fcb_form(std::string_view dos_name, char out[11]) {
  std::memset(out, ' ', 11);
  if (dos_name == "." || dos_name == "..") {
    std::memcpy(out, dos_name.data(), dos_name.size());
    return;
  }
  size_t dot = dos_name.find('.');
  std::string_view name = dos_name;
  std::string_view base = name.substr(0, std::min<size_t>(dot, 8));
  std::memcpy(out, base.data(), base.size());
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1, 3);
    std::memcpy(out + 8, ext.data(), ext.size());
  }
}

// What a listing keeps of a host entry's status.
struct Status {
  mode_t mode;
  uint64_t size;
  time_t mtime;
};

// With `times` false the time and date are left for the caller.
DirListing::Entry entry(uint8_t attributes, const Status* st, bool times = true) {
  DirListing::Entry e{};
  e.attributes = attributes;
  if (st) {
    if (times) {
      uint16_t time, date;  // the entry's fields are packed: no pointer to them
      dos_time_date(st->mtime, &time, &date);
      e.time = time;
      e.date = date;
    }
    e.size = S_ISREG(st->mode) ? static_cast<uint32_t>(std::min<uint64_t>(st->size, 0xFFFFFFFFu)) : 0;
  } else {
    e.date = kNoDate;
  }
  return e;
}

// Local file systems whose write permission is the mode bits (with ACLs
// that never restrict the owner), the immutable flag and the mount's
// read-only flag, and nothing their driver decides on its own.
bool plain_permissions(const struct statfs& fs) {
  constexpr long kPlain[] = {0xEF53 /* ext2-4 */, 0x58465342 /* xfs */, 0x9123683E /* btrfs */,
                             0x01021994 /* tmpfs */};
  return !(fs.f_flags & ST_RDONLY) &&
         std::find(std::begin(kPlain), std::end(kPlain), long(fs.f_type)) != std::end(kPlain);
}

// Asks the host about the entries of one open directory, relative to it so
// the host does not walk the whole path for each entry. Read-only means not
// writable by us, as access() says; where the answer is certain without
// asking (our own entry with its owner write bit, on the directory's own
// writable mount of a plain file system, not immutable) the host is not
// asked twice.
class EntryProbe {
 public:
  EntryProbe(int dir) : dir_(dir), uid_(::getuid()) {
    struct statfs fs;
    struct statx self;
    if (::fstatfs(dir, &fs) == 0 && plain_permissions(fs) &&
        ::statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &self) == 0 && (self.stx_mask & STATX_MNT_ID)) {
      owner_shortcut_ = true;
      mount_ = self.stx_mnt_id;
    }
  }

  // False when the entry is gone (or a dangling link).
  bool probe(const char* name, Status* st, uint8_t* attributes) const {
    struct statx x;
    if (::statx(dir_, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_MNT_ID, &x) != 0)
      return false;
    st->mode = x.stx_mode;
    st->size = x.stx_size;
    st->mtime = x.stx_mtime.tv_sec;
    *attributes = dos_attributes(x.stx_mode, name, [&] { return writable(name, x); });
    return true;
  }

 private:
  bool writable(const char* name, const struct statx& x) const {
    const bool certain = owner_shortcut_ && x.stx_uid == uid_ && (x.stx_mode & S_IWUSR) &&
                         (x.stx_mask & STATX_MNT_ID) && x.stx_mnt_id == mount_ &&
                         (x.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
                         !(x.stx_attributes & STATX_ATTR_IMMUTABLE);
    return certain || ::faccessat(dir_, name, W_OK, 0) == 0;
  }

  int dir_;
  uid_t uid_;
  bool owner_shortcut_ = false;
  uint64_t mount_ = 0;
};


}  // namespace

// The host's answers about a directory's entries, asked in a few threads at
// once for a large one (each answer is a system call of its own), in the
// order of the names asked about.
class EntryAnswers final : public BesideNaming {
 public:
  // Asks about `names` in `dir`; with `help`, this thread takes a part and
  // the answers are in on return, else they are in after end().
  void ask(int dir, const std::vector<const char*>& names, bool help) {
    probe_.emplace(dir);
    names_ = names.data();
    const auto n = static_cast<uint32_t>(names.size());
    status_.resize(n);
    attributes_.resize(n);
    found_.assign(n, 0);
    constexpr uint32_t kPerThread = 2048;
    const uint32_t threads =
        std::min<uint32_t>(n / kPerThread, std::max(1u, std::thread::hardware_concurrency()));
    if (threads == 0 || (help && threads < 2)) {
      part(0, n);
      return;
    }
    const uint32_t step = (n + threads - 1) / threads;
    workers_.reserve(threads);  // no allocation fails once a thread runs
    for (uint32_t t = help ? 1 : 0; t < threads; ++t) {
      const uint32_t from = t * step, to = std::min(n, (t + 1) * step);
      try {
        workers_.emplace_back(&EntryAnswers::part, this, from, to);
      } catch (const std::system_error&) {
        part(from, to);  // no thread to be had: this one asks instead
      }
    }
    if (help) {
      part(0, std::min(n, step));
      end();
    }
  }
  void begin(int dir, const std::vector<const char*>& names) override { ask(dir, names, false); }
  void end() override {
    for (std::thread& w : workers_) w.join();
    workers_.clear();
    names_ = nullptr;
  }
  ~EntryAnswers() { end(); }

  bool asked() const { return probe_.has_value(); }
  // The listing's entries of `table` from the answers, in table order; with
  // `by_read_order` the answers are in the order the directory was read,
  // else in table order. An entry the host no longer has is left out.
  void entries(const DirTable& table, bool by_read_order, std::vector<DirListing::Entry>* out) const {
    // Local time takes a lock of the C library, so the times are converted
    // here, after the threads, and once for each run of entries of the same
    // second.
    const auto n = static_cast<uint32_t>(table.entries.size());
    out->reserve(out->size() + n);
    time_t last = 0;
    uint16_t last_time = 0, last_date = 0;
    bool have_last = false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = by_read_order ? table.entries[i].read_index : i;
      if (a >= found_.size() || !found_[a]) continue;
      DirListing::Entry e = entry(attributes_[a], &status_[a], false);
      set_name(&e, table.entries[i].dos_name);
      if (!have_last || status_[a].mtime != last) {
        dos_time_date(status_[a].mtime, &last_time, &last_date);
        last = status_[a].mtime;
        have_last = true;
      }
      e.time = last_time;
      e.date = last_date;
      out->push_back(e);
    }
  }

 private:
  void part(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) found_[i] = probe_->probe(names_[i], &status_[i], &attributes_[i]);
  }

  std::optional<EntryProbe> probe_;
  const char* const* names_ = nullptr;
  std::vector<Status> status_;
  std::vector<uint8_t> attributes_;
  std::vector<uint8_t> found_;
  std::vector<std::thread> workers_;
};

namespace {

bool matches(const SearchState& s, const DirListing::Entry* e) {
  if ((e->attributes & kAttrMatchBits) & ~s.mask) return false;
  if (s.match_all) return true;
  char fcb[11];
  const char* name = e->name;
  fcb_form(std::string_view(name, ::strnlen(name, sizeof DirListing::Entry::name)), fcb);
  for (int i = 0; i < 11; ++i)
    if (s.pattern.field[i] != '?' && s.pattern.field[i] != fcb[i]) return false;
  return true;
}

using Place = const DirListing::Entry*;

// The first match at or after `from`; the end when there is none.
[[gnu::noinline]] Place next_match_tested(const SearchState& s, Place from) {
  if (from < s.first + 2 && !s.dots) from = s.first + 2;
  while (from < s.end && !matches(s, from)) ++from;
  return from;
}
inline Place next_match(const SearchState& s, Place from) {
  if (from >= s.all_from) [[likely]] return std::min(from, s.end);
  return next_match_tested(s, from);
}

// The volume label: the drive's host folder name, as DOS shows labels.
std::string volume_label(const std::string& host_root, uint8_t drive) {
  std::string base = host_root.substr(host_root.rfind('/') + 1);
  std::string label;
  for (char c : upper_ascii(base))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') label += c;
  if (label.empty()) label = std::string("DRIVE_") + static_cast<char>('A' + drive);
  if (label.size() <= 8) return label;
  std::string dotted = label.substr(0, 8);
  dotted += '.';
  dotted.append(label, 8, 3);
  return dotted;
}

}  // namespace

uint8_t host_attributes(const std::string& host_path, const std::string& host_name,
                        const struct stat& st) {
  return dos_attributes(st.st_mode, host_name.c_str(),
                        [&] { return ::access(host_path.c_str(), W_OK) == 0; });
}

void dos_time_date(time_t when, uint16_t* time, uint16_t* date) {
  struct tm t;
  if (!localtime_r(&when, &t) || t.tm_year < 80) {
    *time = 0;
    *date = kNoDate;
    return;
  }
  if (t.tm_year > 207) {
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  *time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  *date = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

std::shared_ptr<const DirListing> DosKernel::listing(const std::string& host_dir,
                                                    const std::shared_ptr<const DirTable>& table,
                                                    const EntryAnswers* read_with_table) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  auto kept = listings_.find(host_dir);
  if (kept != listings_.end()) {
    const DirListing& l = *kept->second;
    if (l.reusable && l.table == table && l.writes == writes_ && l.device == uint64_t(st.st_dev) &&
        l.inode == uint64_t(st.st_ino) && l.mtime_ns == nanoseconds(st.st_mtim) &&
        l.ctime_ns == nanoseconds(st.st_ctim))
      return kept->second;
    listings_.erase(kept);
  }

  struct timespec read_at;
  ::clock_gettime(CLOCK_REALTIME, &read_at);
  auto l = std::make_shared<DirListing>();
  l->table = table;
  l->device = uint64_t(st.st_dev);
  l->inode = uint64_t(st.st_ino);
  l->mtime_ns = nanoseconds(st.st_mtim);
  l->ctime_ns = nanoseconds(st.st_ctim);
  l->writes = writes_;
  const int64_t settled = nanoseconds(read_at) - kTimestampTickNs;
  l->reusable = l->mtime_ns < settled && l->ctime_ns < settled;
  const uint8_t own = host_attributes(host_dir, "", st);
  const Status dir_status{st.st_mode, uint64_t(st.st_size), st.st_mtime};
  for (const char* dots : {".", ".."}) {
    l->entries.push_back(entry(own, &dir_status));
    set_name(&l->entries.back(), dots);
  }
  if (read_with_table && read_with_table->asked()) {
    read_with_table->entries(*table, true, &l->entries);
  } else {
    int dir = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return nullptr;
    std::vector<const char*> names;
    names.reserve(table->entries.size());
    for (const NamedEntry& e : table->entries) names.push_back(e.host_name.c_str());
    EntryAnswers answers;
    answers.ask(dir, names, true);
    ::close(dir);
    answers.entries(*table, false, &l->entries);
  }
  for (size_t i = 2; i < l->entries.size(); ++i) l->match_bits |= l->entries[i].attributes & kAttrMatchBits;
  // Reading a large directory leaves megabytes of freed scratch (the host's
  // names, the sets that made the aliases) in the heap: give them back.
  if (l->entries.size() >= kTrimEntries) ::malloc_trim(0);
  if (l->reusable) {
    if (listings_.size() >= kMaxListings) listings_.erase(listings_.begin());
    listings_[host_dir] = l;
  }
  return l;
}

uint16_t DosKernel::find_first(const char* pattern, uint16_t attributes) {
  ResolvedPath r;
  uint16_t error = resolve(pattern, Want::kParent, &r);
  if (error == DOSERR_INVALID_DRIVE) return fail(DOSERR_PATH_NOT_FOUND);
  if (error) return fail(error);
  if (r.last_raw.empty()) return fail(DOSERR_FILE_NOT_FOUND);
  auto fcb = fcb_pattern(r.last_raw);
  if (!fcb) return fail(DOSERR_FILE_NOT_FOUND);
  // A directory's entries are asked about while their names are made when
  // its table is read anew: its listing is then read too.
  uint8_t mask = static_cast<uint8_t>(attributes);
  const bool volume = (mask & (kAttrMatchBits | ATTR_VOLUME)) == ATTR_VOLUME;
  EntryAnswers answers;
  auto table = names_->table(r.host_parent, volume ? nullptr : &answers);
  if (!table) return fail(DOSERR_PATH_NOT_FOUND);

  auto search = std::make_unique<Search>();
  search->pattern = *fcb;
  search->match_all = std::all_of(fcb->field, fcb->field + 11, [](char c) { return c == '?'; });
  const bool in_root = r.components.empty();
  search->mask = mask;
  if (volume) {
    // A volume label is only found when asked for alone, and only in a root.
    std::string label = volume_label(drives_[r.drive].host_root, r.drive);
    auto l = std::make_shared<DirListing>();
    l->entries.resize(2);  // in the dots' places, never handed out
    if (in_root && fcb_matches(*fcb, label)) {
      l->entries.push_back(entry(ATTR_VOLUME, nullptr));
      set_name(&l->entries.back(), label);
    }
    search->listing = std::move(l);
    search->mask = ATTR_VOLUME;
    search->match_all = true;  // matched already
  } else {
    search->listing = listing(r.host_parent, table, &answers);
    if (!search->listing) return fail(DOSERR_PATH_NOT_FOUND);
    search->dots = !in_root && (mask & ATTR_DIRECTORY);
  }
  search->first = search->listing->entries.data();
  search->end = search->first + search->listing->entries.size();
  search->all_from = search->end;
  if (!volume && search->match_all && !(search->listing->match_bits & ~mask)) search->all_from = search->first + 2;
  const Place first = next_match(*search, search->first);
  if (first >= search->end)
    return fail(fcb->has_wildcards ? DOSERR_NO_MORE_FILES : DOSERR_FILE_NOT_FOUND);

  search->id = next_search_id_++;
  if (next_search_id_ == 0) next_search_id_ = 1;
  search->tail = std::bit_cast<uint64_t>(StateTail{0, search->id, {kMark[0], kMark[1]}});
  fill(dta_, *first);
  search->next = next_match(*search, first + 1);
  store_state(dta_, r.drive, *fcb, mask, 1, search->id);
  if (search->next < search->end) {
    if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());  // the oldest
    searches_.push_back(std::move(search));
    newest_ = searches_.back().get();
  }
  return 0;
}

uint16_t DosKernel::find_next() {
  // Only the fields it needs are read and written: the whole state copied
  // in and out, over the record the program has just read, made every call
  // wait for the stores of the one before.
  // The count, the id and the mark are read in one load and written back
  // in one store of the same place and size, which the next call's load
  // takes straight from the store.
  FindRecord* r = dta_;
  uint64_t tail;
  std::memcpy(&tail, r->reserved + offsetof(FindState, given), sizeof tail);
  // The common case first, apart from the rest so that it stays small: the
  // record of the newest search (its id and mark).
  if (newest_ && (tail & ~kGivenBits) == newest_->tail) [[likely]] {
    Search& s = *newest_;
    // Past the dots of a search that takes every entry: the next entry, as
    // it lies, and the one after it next.
    if (s.next >= s.all_from) [[likely]] {
      fill(r, *s.next);
      ++s.next;
      tail += (tail & kGivenBits) != kGivenBits ? kGivenOne : 0;
      std::memcpy(r->reserved + offsetof(FindState, given), &tail, sizeof tail);
      if (s.next >= s.end) drop_newest();
      return 0;
    }
    if (step(r, s)) drop_newest();
    return 0;
  }
  const auto fields = std::bit_cast<StateTail>(tail);
  return find_next_rest(r, fields.id, std::memcmp(fields.mark, kMark, sizeof kMark) == 0);
}

uint16_t DosKernel::find_next_rest(FindRecord* r, uint32_t id, bool marked) {
  if (!marked) return fail(DOSERR_NO_MORE_FILES);
  auto newest = std::find_if(searches_.rbegin(), searches_.rend(),
                             [id](const std::unique_ptr<Search>& s) { return s->id == id; });
  if (newest == searches_.rend()) return fail(DOSERR_NO_MORE_FILES);
  if (step(r, **newest)) {
    searches_.erase(std::next(newest).base());
    newest_ = searches_.empty() ? nullptr : searches_.back().get();
  }
  return 0;
}

void DosKernel::drop_newest() {
  searches_.pop_back();
  newest_ = searches_.empty() ? nullptr : searches_.back().get();
}

// Hands out the search's next match into the record; true when nothing is
// left to give after it.
bool DosKernel::step(FindRecord* r, Search& s) {
  fill(r, *s.next);
  s.next = next_match(s, s.next + 1);
  uint16_t given;
  std::memcpy(&given, r->reserved + offsetof(FindState, given), sizeof given);
  given += given < 0xFFFF;
  std::memcpy(r->reserved + offsetof(FindState, given), &given, sizeof given);
  return s.next >= s.end;
}

}  // namespace host
