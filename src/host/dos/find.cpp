// Find first / find next (4Eh, 4Fh). A search takes its matches when it
// starts; the record's reserved bytes hold its id, the drive and the pattern.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "host/dos/internal.h"

namespace host {
namespace {

constexpr size_t kMaxSearches = 64;
constexpr uint8_t kMagic[2] = {'O', 'V'};
constexpr uint8_t kAttrMatchBits = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

// Reserved bytes: 0 drive (1 = A), 1-11 the pattern, 12 the attributes,
// 13-14 the next entry, 15-18 the search id, 19-20 a mark.
void store_state(FindRecord* r, uint8_t drive, const FcbPattern& p, uint8_t attributes,
                 uint16_t next, uint32_t id) {
  r->reserved[0] = static_cast<uint8_t>(drive + 1);
  std::memcpy(r->reserved + 1, p.field, 11);
  r->reserved[12] = attributes;
  std::memcpy(r->reserved + 13, &next, 2);
  std::memcpy(r->reserved + 15, &id, 4);
  std::memcpy(r->reserved + 19, kMagic, 2);
}

void fill(FindRecord* r, const FoundEntry& e) {
  r->attributes = e.attributes;
  r->time = e.time;
  r->date = e.date;
  r->size = e.size;
  std::memset(r->name, 0, sizeof r->name);
  std::memcpy(r->name, e.dos_name.data(), std::min(e.dos_name.size(), sizeof r->name - 1));
}

FoundEntry found(const std::string& dos_name, const std::string& host_path,
                 const std::string& host_name, const struct stat& st) {
  FoundEntry e;
  e.dos_name = dos_name;
  e.attributes = host_attributes(host_path, host_name, st);
  dos_time_date(st.st_mtime, &e.time, &e.date);
  e.size = S_ISREG(st.st_mode) ? static_cast<uint32_t>(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu)) : 0;
  return e;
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
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= ATTR_DIRECTORY;
  else if (S_ISREG(st.st_mode)) a |= ATTR_ARCHIVE;
  else a |= ATTR_SYSTEM;  // devices, pipes, sockets: nothing to open as a file
  if (!host_name.empty() && host_name[0] == '.') a |= ATTR_HIDDEN;
  // No write bit at all is read-only too, also for a superuser, whom
  // access() lets write everything.
  if (!(st.st_mode & 0222) || ::access(host_path.c_str(), W_OK) != 0) a |= ATTR_READ_ONLY;
  return a;
}

void dos_time_date(time_t when, uint16_t* time, uint16_t* date) {
  struct tm t;
  if (!localtime_r(&when, &t) || t.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1 January 1980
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

uint16_t DosKernel::find_first(const char* pattern, uint16_t attributes) {
  ResolvedPath r;
  uint16_t error = resolve(pattern, Want::kParent, &r);
  if (error == DOSERR_INVALID_DRIVE) return fail(DOSERR_PATH_NOT_FOUND);
  if (error) return fail(error);
  if (r.last_raw.empty()) return fail(DOSERR_FILE_NOT_FOUND);
  auto fcb = fcb_pattern(r.last_raw);
  if (!fcb) return fail(DOSERR_FILE_NOT_FOUND);
  auto table = names_->table(r.host_parent);
  if (!table) return fail(DOSERR_PATH_NOT_FOUND);

  auto search = std::make_unique<Search>();
  bool in_root = r.components.empty();
  uint8_t mask = static_cast<uint8_t>(attributes);
  if ((mask & (kAttrMatchBits | ATTR_VOLUME)) == ATTR_VOLUME) {
    // A volume label is only found when asked for alone, and only in a root.
    std::string label = volume_label(drives_[r.drive].host_root, r.drive);
    if (in_root && fcb_matches(*fcb, label)) {
      FoundEntry e{label, ATTR_VOLUME, 0, (1 << 5) | 1, 0};
      search->entries.push_back(e);
    }
  } else {
    struct stat st;
    if (!in_root && (mask & ATTR_DIRECTORY) && ::stat(r.host_parent.c_str(), &st) == 0) {
      for (const char* dots : {".", ".."})
        if (fcb_matches(*fcb, dots)) search->entries.push_back(found(dots, r.host_parent, "", st));
    }
    for (const NamedEntry& n : table->entries) {
      if (!fcb_matches(*fcb, n.dos_name)) continue;
      std::string host = join_host(r.host_parent, n.host_name);
      if (::stat(host.c_str(), &st) != 0) continue;
      FoundEntry e = found(n.dos_name, host, n.host_name, st);
      if ((e.attributes & kAttrMatchBits) & ~mask) continue;
      search->entries.push_back(std::move(e));
    }
  }
  if (search->entries.empty()) return fail(fcb->has_wildcards ? DOSERR_NO_MORE_FILES : DOSERR_FILE_NOT_FOUND);

  search->id = next_search_id_++;
  if (next_search_id_ == 0) next_search_id_ = 1;
  search->next = 1;
  fill(dta_, search->entries[0]);
  store_state(dta_, r.drive, *fcb, mask, 1, search->id);
  if (search->entries.size() > 1) {
    if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());  // the oldest
    searches_.push_back(std::move(search));
  }
  return 0;
}

uint16_t DosKernel::find_next() {
  FindRecord* r = dta_;
  uint32_t id;
  std::memcpy(&id, r->reserved + 15, 4);
  if (std::memcmp(r->reserved + 19, kMagic, 2) != 0) return fail(DOSERR_NO_MORE_FILES);
  auto it = std::find_if(searches_.begin(), searches_.end(),
                         [id](const std::unique_ptr<Search>& s) { return s->id == id; });
  if (it == searches_.end()) return fail(DOSERR_NO_MORE_FILES);
  Search& s = **it;
  fill(r, s.entries[s.next]);
  ++s.next;
  uint16_t next = static_cast<uint16_t>(std::min<size_t>(s.next, 0xFFFF));
  std::memcpy(r->reserved + 13, &next, 2);
  if (s.next >= s.entries.size()) searches_.erase(it);  // nothing more to give
  return 0;
}

}  // namespace host
