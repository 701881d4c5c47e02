// 8.3 names, aliases and wildcard matching.
#include "host/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>

namespace host {
namespace {

// Turns the entries of a host directory into unique upper-case 8.3 names and matches such names
// against DOS wildcards. A table request stats the directory and returns the kept table if its
// identity and times still match; otherwise it reads the entries, names them and sorts them for
// binary search. Names given out earlier are fed back into each new naming, so an alias survives
// re-reads even after a kept table is dropped. That memory can be written out as text and taken
// over by another cache, which should happen before the other cache hands out names of its own.
bool is_name_char(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also finds the terminating NUL, hence the test for zero. Bytes outside ASCII are not in
  // the list and so are refused.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// An empty field passes, so callers that need at least one character test for that themselves.
bool valid_field(std::string_view field, size_t max, bool allow_wildcards) {
  if (field.size() > max) return false;
  for (unsigned char c : field)
    if (!is_name_char(c) && !(allow_wildcards && (c == '?' || c == '*'))) return false;
  return true;
}

bool is_program_extension(std::string_view ext) { return ext == "COM" || ext == "EXE" || ext == "BAT"; }

// DOS names are at most 12 characters ("NAME8.EXT"): one packs into two
// words, big-endian and padded with zero bytes, so that comparing keys
// orders them as the strings sort.
struct Key {
  uint64_t hi = 0, lo = 0;
  bool operator==(const Key&) const = default;
  bool operator<(const Key& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};
constexpr size_t kKeyBytes = 16;

uint64_t big_endian(const unsigned char* b) {
  uint64_t v;
  std::memcpy(&v, b, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Only for names of up to kKeyBytes characters.
Key key_of(std::string_view name) {
  unsigned char b[kKeyBytes] = {};
  std::memcpy(b, name.data(), name.size());
  return {big_endian(b), big_endian(b + 8)};
}

// The DOS names taken in one directory: open addressing over packed keys, no
// allocation per name. A longer name can never equal a DOS name we give, so
// it is neither kept nor found.
class TakenNames {
 public:
  explicit TakenNames(size_t expected) {
    size_t capacity = 64;
    while (capacity < expected * 2) capacity *= 2;
    slots_.resize(capacity);
    mask_ = capacity - 1;
  }
  bool contains(std::string_view name) const {
    if (name.empty() || name.size() > kKeyBytes) return false;
    const Key k = key_of(name);
    for (size_t i = slot(k);; i = (i + 1) & mask_) {
      if (slots_[i] == k) return true;
      if (slots_[i] == Key{}) return false;
    }
  }
  // Brings in the slot that `name`, or `name` upper-cased, would be looked
  // up in.
  void prefetch(std::string_view name) const {
    if (!name.empty() && name.size() <= kKeyBytes) __builtin_prefetch(&slots_[slot(key_of(name))]);
  }
  void prefetch_upper(std::string_view name) const {
    if (name.empty() || name.size() > kKeyBytes) return;
    unsigned char b[kKeyBytes] = {};
    std::memcpy(b, name.data(), name.size());
    for (unsigned char& c : b)
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    __builtin_prefetch(&slots_[slot({big_endian(b), big_endian(b + 8)})]);
  }
  void insert(std::string_view name) {
    if (name.empty() || name.size() > kKeyBytes) return;
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const Key k = key_of(name);
    size_t i = slot(k);
    while (!(slots_[i] == Key{})) {
      if (slots_[i] == k) return;
      i = (i + 1) & mask_;
    }
    slots_[i] = k;
    ++size_;
  }

 private:
  size_t slot(const Key& k) const {
    uint64_t h = k.hi * 0x9E3779B97F4A7C15ull ^ k.lo * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ h >> 32) & mask_;
  }
  void grow() {
    std::vector<Key> old;
    old.swap(slots_);
    slots_.resize(old.size() * 2);
    mask_ = slots_.size() - 1;
    size_ = 0;
    for (const Key& k : old) {
      if (k == Key{}) continue;
      size_t i = slot(k);
      while (!(slots_[i] == Key{})) i = (i + 1) & mask_;
      slots_[i] = k;
      ++size_;
    }
  }

  std::vector<Key> slots_;
  size_t mask_ = 0, size_ = 0;
};

struct KeyHash {
  size_t operator()(const Key& k) const { return std::hash<uint64_t>{}(k.hi * 31 + k.lo); }
};

bool is_upper_program_extension(std::string_view host_ext) {
  if (host_ext.size() != 3) return false;
  char up[3];
  for (int i = 0; i < 3; ++i) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(host_ext[i])));
  return is_program_extension(std::string_view(up, 3));
}

// Makes aliases without an allocation per name: the fields and the
// candidate are built in buffers kept from one name to the next. `next`
// remembers, per name and extension, the number to try first, so a
// directory of thousands of similar long names is not numbered in O(n^2).
class AliasMaker {
 public:
  std::string make(const HostName& host, const TakenNames& taken) {
    std::string_view name = host.name;
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    ext_.clear();
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
      field(name.substr(0, dot), &base_);
      // The host extension's first three characters, except that one which
      // is not a program's never becomes one (a document "notes.batch"
      // would otherwise be NOTES~1.BAT, and Open would run its lines as
      // commands): its last character is then '_' (NOTES~1.BA_).
      field(name.substr(dot + 1), &ext_);
      if (ext_.size() > 3) ext_.resize(3);
      if (is_program_extension(ext_) && !is_upper_program_extension(name.substr(dot + 1))) ext_.back() = '_';
    } else {
      field(name, &base_);
      if (host.is_executable && !host.is_dir) ext_ = "EXE";
    }
    if (base_.empty()) base_ = "_";
    group_.assign(base_, 0, 6);
    group_ += '.';
    group_ += ext_;
    unsigned& n = next_[key_of(group_)];
    for (n = std::max(n, 1u);; ++n) {
      form(n, &candidate_);
      if (!taken.contains(candidate_)) {
        // The group's next name most likely gets the next number: the slot
        // it is looked up in is fetched now.
        form(n + 1, &ahead_);
        taken.prefetch(ahead_);
        return candidate_;
      }
    }
  }

 private:
  // A host name's characters made fit for an alias field: upper case, with
  // characters DOS cannot hold replaced by '_' and spaces and dots dropped
  // (0 in the table).
  static void field(std::string_view text, std::string* out) {
    static const auto kField = [] {
      std::array<char, 256> t{};
      for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        t[u] = c == ' ' || c == '.' ? '\0' : is_name_char(u) ? static_cast<char>(std::toupper(u)) : '_';
      }
      return t;
    }();
    out->clear();
    for (unsigned char c : text)
      if (const char f = kField[c]) *out += f;
  }

  // The alias of number `n` from the fields.
  void form(unsigned n, std::string* out) const {
    char tail[16];
    tail[0] = '~';
    const auto digits = std::to_chars(tail + 1, tail + sizeof tail, n);
    const size_t tail_size = static_cast<size_t>(digits.ptr - tail);
    out->assign(base_, 0, 8 - tail_size);
    out->append(tail, tail_size);
    if (!ext_.empty()) {
      *out += '.';
      *out += ext_;
    }
  }

  std::string base_, ext_, group_, candidate_, ahead_;
  std::unordered_map<Key, unsigned, KeyHash> next_;
};

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool is_alias(const NamedEntry& e) {
  const std::string upper = upper_ascii(e.host_name);
  return e.dos_name != upper && e.dos_name != upper + ".EXE";
}

// Stricter than dos_component: nothing is cut, and "A." fails for its empty extension. A second
// dot fails as well, since a dot is not a name character.
bool is_valid_83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || !valid_field(base, 8, false)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && valid_field(ext, 3, false);
}

std::optional<std::string> dos_component(std::string_view component, bool allow_wildcards,
                                         KeepCase keep_case) {
  size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return std::nullopt;
  // Cutting comes before the character check, so whatever lies beyond the limits is ignored, even
  // if invalid: "longfilename.text" gives LONGFILE.TEX. A trailing dot is accepted and dropped.
  base = base.substr(0, std::min<size_t>(base.size(), 8));
  ext = ext.substr(0, std::min<size_t>(ext.size(), 3));
  if (base.empty() || !valid_field(base, 8, allow_wildcards) || !valid_field(ext, 3, allow_wildcards))
    return std::nullopt;
  std::string out(base);
  if (!ext.empty()) out += "." + std::string(ext);
  return keep_case == KeepCase::kYes ? out : upper_ascii(out);
}

// The names are put in host-name order first, so that each step after it
// reads them in order; the order of the steps is what decides who keeps a
// name two could have.
std::vector<NamedEntry> assign_dos_names(std::vector<HostName> given, const HandedOut* handed_out) {
  const auto n = static_cast<uint32_t>(given.size());
  // Host-name order through the names' first 24 bytes as three big-endian
  // words: the whole names are compared only where those are the same.
  struct Prefixed {
    uint64_t prefix[3];
    uint32_t index;
  };
  std::vector<Prefixed> prefixed(n);
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char b[24] = {};
    std::memcpy(b, given[i].name.data(), std::min<size_t>(given[i].name.size(), sizeof b));
    prefixed[i] = {{big_endian(b), big_endian(b + 8), big_endian(b + 16)}, i};
  }
  std::sort(prefixed.begin(), prefixed.end(), [&](const Prefixed& a, const Prefixed& b) {
    for (int w = 0; w < 3; ++w)
      if (a.prefix[w] != b.prefix[w]) return a.prefix[w] < b.prefix[w];
    return given[a.index].name < given[b.index].name;
  });
  // From here on a name's index is its rank in host-name order; `read`
  // keeps where each came in.
  std::vector<uint32_t> read(n);
  std::vector<HostName> names(n);
  for (uint32_t r = 0; r < n; ++r) {
    read[r] = prefixed[r].index;
    names[r] = std::move(given[read[r]]);
  }
  prefixed = {};
  given = {};
  TakenNames taken(n + (handed_out ? handed_out->size() : 0));
  std::vector<std::string> dos(n);
  std::vector<uint32_t> fresh;
  fresh.reserve(n);
  if (handed_out) {
    // Aliases stay reserved even when their entry is gone; a plain 8.3 name
    // is free again once its owner has left, since it names itself.
    for (const auto& [host_name, dos_name] : *handed_out)
      if (dos_name != upper_ascii(host_name)) taken.insert(dos_name);
    for (uint32_t i = 0; i < n; ++i) {
      auto it = handed_out->empty() ? handed_out->end() : handed_out->find(names[i].name);
      bool alias = it != handed_out->end() && it->second != upper_ascii(names[i].name);
      if (it != handed_out->end() && (alias || !taken.contains(it->second))) {
        taken.insert(it->second);
        dos[i] = it->second;
      } else {
        fresh.push_back(i);
      }
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) fresh.push_back(i);
  }
  std::vector<uint32_t> exe, rest;
  // The set's slots lie all over memory: each is fetched a few names ahead.
  constexpr size_t kAhead = 8;
  for (size_t f = 0; f < fresh.size(); ++f) {
    if (f + kAhead < fresh.size()) taken.prefetch_upper(names[fresh[f + kAhead]].name);
    const uint32_t i = fresh[f];
    const HostName& h = names[i];
    const bool plain_executable = h.is_executable && !h.is_dir && h.name.find('.') == std::string::npos;
    if (plain_executable && is_valid_83(h.name)) {
      exe.push_back(i);
    } else if (!plain_executable && is_valid_83(h.name)) {
      std::string upper = upper_ascii(h.name);
      if (taken.contains(upper)) {
        rest.push_back(i);
      } else {
        taken.insert(upper);
        dos[i] = std::move(upper);
      }
    } else {
      rest.push_back(i);
    }
  }
  // Extension-less host programs are listed as NAME.EXE, after the names
  // that are already valid, so a real TOOL.EXE keeps its own name.
  for (uint32_t i : exe) {
    std::string upper = upper_ascii(names[i].name) + ".EXE";
    if (taken.contains(upper)) {
      rest.push_back(i);
      continue;
    }
    taken.insert(upper);
    dos[i] = std::move(upper);
  }
  // In host-name order: most are in order already.
  std::sort(rest.begin(), rest.end());
  AliasMaker aliases;
  for (size_t k = 0; k < rest.size(); ++k) {
    if (k + kAhead < rest.size()) __builtin_prefetch(names[rest[k + kAhead]].name.data());
    const uint32_t i = rest[k];
    dos[i] = aliases.make(names[i], taken);
    taken.insert(dos[i]);
  }
  // Sorted by DOS name through packed keys, the names moved once. Most
  // directories' DOS names come out in host-name order already.
  struct Ordered {
    Key key;
    uint32_t index;
  };
  std::vector<Ordered> sorted;
  sorted.reserve(n);
  bool packed = true;
  for (uint32_t i = 0; i < n; ++i) {
    packed = packed && dos[i].size() <= kKeyBytes;
    sorted.push_back({packed ? key_of(dos[i]) : Key{}, i});
  }
  if (packed) {
    auto by_key = [](const Ordered& a, const Ordered& b) { return a.key < b.key; };
    if (!std::is_sorted(sorted.begin(), sorted.end(), by_key)) std::sort(sorted.begin(), sorted.end(), by_key);
  } else {
    std::sort(sorted.begin(), sorted.end(),
              [&](const Ordered& a, const Ordered& b) { return dos[a.index] < dos[b.index]; });
  }
  std::vector<NamedEntry> out;
  out.reserve(n);
  for (const Ordered& o : sorted)
    out.push_back({std::move(names[o.index].name), std::move(dos[o.index]), names[o.index].is_dir, read[o.index]});
  return out;
}

std::optional<FcbPattern> fcb_pattern(std::string_view pattern) {
  FcbPattern p;
  std::memset(p.field, ' ', sizeof p.field);
  p.has_wildcards = false;
  // Split at the dot, these two would have an empty name field and be refused, so they are stored
  // as they stand.
  if (pattern == "." || pattern == "..") {
    std::memcpy(p.field, pattern.data(), pattern.size());
    return p;
  }
  size_t dot = pattern.find('.');
  std::string_view parts[2] = {pattern.substr(0, dot),
                               dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1)};
  if (parts[1].find('.') != std::string_view::npos || parts[0].empty()) return std::nullopt;
  const size_t width[2] = {8, 3};
  char* out[2] = {p.field, p.field + 8};
  for (int f = 0; f < 2; ++f) {
    // Characters beyond the width of a field are dropped unchecked.
    for (size_t i = 0; i < parts[f].size() && i < width[f]; ++i) {
      unsigned char c = static_cast<unsigned char>(parts[f][i]);
      if (c == '*') {
        std::memset(out[f] + i, '?', width[f] - i);
        p.has_wildcards = true;
        break;
      }
      if (c == '?') p.has_wildcards = true;
      else if (!is_name_char(c)) return std::nullopt;
      out[f][i] = static_cast<char>(std::toupper(c));
    }
  }
  return p;
}

// Both sides are compared blank-padded, and `?` also matches a blank, so "A?" finds "A". A lone
// "*" leaves the extension field blank and matches only names without an extension.
bool fcb_matches(const FcbPattern& pattern, std::string_view dos_name) {
  char name[11];
  std::memset(name, ' ', sizeof name);
  if (dos_name == "." || dos_name == "..") {
    std::memcpy(name, dos_name.data(), dos_name.size());
  } else {
    size_t dot = dos_name.find('.');
    std::string_view base = dos_name.substr(0, std::min<size_t>(dot, 8));
    std::memcpy(name, base.data(), base.size());
    if (dot != std::string_view::npos) {
      std::string_view ext = dos_name.substr(dot + 1, 3);
      std::memcpy(name + 8, ext.data(), ext.size());
    }
  }
  for (int i = 0; i < 11; ++i)
    if (pattern.field[i] != '?' && pattern.field[i] != name[i]) return false;
  return true;
}

// The comparison is exact, so the name must already be upper case. The result points into
// `entries` and lives only as long as the table.
const NamedEntry* DirTable::find(const std::string& dos_name) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), dos_name,
                             [](const NamedEntry& e, const std::string& name) { return e.dos_name < name; });
  return it != entries.end() && it->dos_name == dos_name ? &*it : nullptr;
}

std::shared_ptr<const DirTable> NameCache::table(const std::string& host_dir, BesideNaming* beside) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  int64_t ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  auto it = slots_.find(host_dir);
  if (it != slots_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
      it->second.mtime_ns == mtime && it->second.ctime_ns == ctime)
    return it->second.table;

  DIR* dir = ::opendir(host_dir.c_str());
  if (!dir) return nullptr;
  // The names once more, for the work beside the naming: the naming moves
  // its strings, so the other threads read them from here.
  std::string packed;
  std::vector<size_t> starts;
  std::vector<const char*> read;
  // Whatever happens, the work beside the naming, once begun, ends before
  // its names and the directory go.
  struct Ending {
    BesideNaming* beside;
    DIR* dir;
    ~Ending() {
      if (beside) beside->end();
      ::closedir(dir);
    }
  } ending{nullptr, dir};
  std::vector<HostName> names;
  // Room for the entries at once: a directory's size is about its entries'
  // bytes, at least 12 an entry on the common file systems (a hint only, so
  // bounded).
  const auto room = static_cast<size_t>(std::clamp<off_t>(st.st_size, 0, off_t{1} << 22));
  names.reserve(room / 12);
  if (beside) {
    packed.reserve(room);
    starts.reserve(room / 12);
  }
  std::string prefix = host_dir == "/" ? "/" : host_dir + "/";
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    HostName h;
    h.name = e->d_name;
    // Only links, unknown types and extension-less files (which may be
    // programs) need a stat; the type from readdir does for the rest.
    bool plain = h.name.find('.') == std::string::npos;
    if (e->d_type == DT_DIR) {
      h.is_dir = true;
    } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN || (e->d_type == DT_REG && plain)) {
      struct stat es;
      std::string full = prefix + e->d_name;
      if (::stat(full.c_str(), &es) != 0) continue;  // a dangling link names nothing
      h.is_dir = S_ISDIR(es.st_mode);
      h.is_executable = S_ISREG(es.st_mode) && (es.st_mode & 0111) && ::access(full.c_str(), X_OK) == 0;
    }
    if (beside) {
      starts.push_back(packed.size());
      packed.append(h.name.c_str(), h.name.size() + 1);
    }
    names.push_back(std::move(h));
  }
  if (beside) {
    read.reserve(starts.size());
    for (size_t start : starts) read.push_back(packed.data() + start);
    starts = {};
    beside->begin(::dirfd(dir), read);
    ending.beside = beside;
  }

  auto table = std::make_shared<DirTable>();
  HandedOutIn& known = handed_out_[{uint64_t(st.st_dev), uint64_t(st.st_ino)}];
  HandedOut handed = std::move(known.gone);
  if (known.last)
    for (const NamedEntry& e : known.last->entries) handed[e.host_name] = e.dos_name;
  // Entries named at their making take their names over from whatever held
  // them before (an entry gone since).
  for (const auto& [host_name, dos_name] : known.named) {
    for (auto h = handed.begin(); h != handed.end();)
      h = h->second == dos_name && h->first != host_name ? handed.erase(h) : std::next(h);
    handed[host_name] = dos_name;
  }
  known.named.clear();
  table->entries = assign_dos_names(std::move(names), &handed);
  for (const NamedEntry& e : table->entries) handed.erase(e.host_name);
  known.gone = std::move(handed);
  known.last = table;
  // File times tick coarsely, so a directory changed within the last second
  // may change again without its time moving: such a table is not kept.
  if (st.st_mtim.tv_sec < ::time(nullptr) - 1 && st.st_ctim.tv_sec < ::time(nullptr) - 1) {
    if (slots_.size() > 256) slots_.clear();
    slots_[host_dir] = Slot{uint64_t(st.st_dev), uint64_t(st.st_ino), mtime, ctime, table};
  } else {
    slots_.erase(host_dir);
  }
  return table;
}

// Forgets only the table; the names handed out stay, so the next read gives the same ones.
void NameCache::invalidate(const std::string& host_dir) { slots_.erase(host_dir); }

void NameCache::name_new_entry(const std::string& host_dir, const std::string& host_name,
                               const std::string& dos_name) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return;
  handed_out_[{uint64_t(st.st_dev), uint64_t(st.st_ino)}].named[host_name] = dos_name;
  slots_.erase(host_dir);
}

std::optional<std::string> NameCache::sole_host_name_of(const std::string& dos_name) const {
  std::optional<std::string> found;
  auto consider = [&](const std::string& host_name, const std::string& name) {
    if (name != dos_name || !is_alias({host_name, name, false})) return true;
    if (found && *found != host_name) return false;  // several: none
    found = host_name;
    return true;
  };
  for (const auto& [key, known] : handed_out_) {
    if (known.last)
      if (const NamedEntry* e = known.last->find(dos_name); e && !consider(e->host_name, e->dos_name))
        return std::nullopt;
    for (const HandedOut* names : {&known.gone, &known.named})
      for (const auto& [host_name, name] : *names)
        if (!consider(host_name, name)) return std::nullopt;
  }
  return found;
}

namespace {

// Tab and newline separate the fields and lines of the text form, so neither may appear raw in a
// host name.
std::string escape_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string unescape_name(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
  }
  return out;
}

}  // namespace

std::string NameCache::handed_out_text() const {
  std::string out;
  for (const auto& [key, known] : handed_out_) {
    const std::string prefix = std::to_string(key.first) + ' ' + std::to_string(key.second) + ' ';
    auto line = [&](const std::string& host_name, const std::string& dos_name) {
      out += prefix + escape_name(host_name) + '\t' + dos_name + '\n';
    };
    // An entry named at its making has the last word on its name.
    const HandedOut& named = known.named;
    auto taken_over = [&named](const std::string& host_name, const std::string& dos_name) {
      for (const auto& [h, d] : named)
        if (d == dos_name && h != host_name) return true;
      return false;
    };
    if (known.last)
      for (const NamedEntry& e : known.last->entries)
        if (!taken_over(e.host_name, e.dos_name)) line(e.host_name, e.dos_name);
    for (const auto& [host_name, dos_name] : known.gone)
      if (!taken_over(host_name, dos_name)) line(host_name, dos_name);
    for (const auto& [host_name, dos_name] : known.named) line(host_name, dos_name);
  }
  return out;
}

void NameCache::adopt(std::string_view text) {
  std::map<std::pair<uint64_t, uint64_t>, HandedOut> adopted;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only the first two spaces separate fields; later ones belong to the host name.
    const size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    const size_t tab = line.rfind('\t');
    if (b == std::string_view::npos || tab == std::string_view::npos || tab < b) continue;
    uint64_t device = 0, inode = 0;
    const auto d = std::from_chars(line.data(), line.data() + a, device);
    const auto i = std::from_chars(line.data() + a + 1, line.data() + b, inode);
    // Both numbers must fill their fields entirely, so "12x" drops the line, as does a value too
    // large for 64 bits.
    if (d.ec != std::errc{} || d.ptr != line.data() + a || i.ec != std::errc{} || i.ptr != line.data() + b) continue;
    const std::string dos_name(line.substr(tab + 1));
    // 12 is the longest 8.3 name: eight characters, a dot and three more.
    if (dos_name.empty() || dos_name.size() > 12) continue;
    adopted[{device, inode}][unescape_name(line.substr(b + 1, tab - b - 1))] = dos_name;
  }
  // Until its next table a directory knows them as handed out before.
  for (auto& [key, names] : adopted) handed_out_[key] = HandedOutIn{nullptr, std::move(names)};
  slots_.clear();  // tables made before were made without them
}

}  // namespace host
