// 8.3 names, aliases and wildcard matching.
#include "host/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <charconv>
#include <cstring>
#include <map>
#include <unordered_set>

namespace host {
namespace {

bool is_name_char(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool valid_field(std::string_view field, size_t max, bool allow_wildcards) {
  if (field.size() > max) return false;
  for (unsigned char c : field)
    if (!is_name_char(c) && !(allow_wildcards && (c == '?' || c == '*'))) return false;
  return true;
}

// A host name's characters made fit for an alias field: upper case, with
// characters DOS cannot hold replaced by '_' and spaces and dots dropped.
std::string alias_field(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ' || c == '.') continue;
    out += is_name_char(c) ? static_cast<char>(std::toupper(c)) : '_';
  }
  return out;
}

bool is_program_extension(std::string_view ext) { return ext == "COM" || ext == "EXE" || ext == "BAT"; }

// An alias's extension: the host extension's first three characters, except
// that an extension which is not a program's never becomes one (a document
// "notes.batch" would otherwise be NOTES~1.BAT, and Open would run its lines
// as commands): its last character is then '_' (NOTES~1.BA_).
std::string alias_extension(std::string_view host_ext) {
  std::string ext = alias_field(host_ext).substr(0, 3);
  if (is_program_extension(ext) && !is_program_extension(upper_ascii(host_ext))) ext.back() = '_';
  return ext;
}

// `next` remembers, per name and extension, the number to try first, so a
// directory of thousands of similar long names is not numbered in O(n^2).
std::string make_alias(const HostName& host, const std::unordered_set<std::string>& taken,
                       std::map<std::string, unsigned>& next) {
  std::string_view name = host.name;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  std::string base, ext;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    base = alias_field(name.substr(0, dot));
    ext = alias_extension(name.substr(dot + 1));
  } else {
    base = alias_field(name);
    if (host.is_executable && !host.is_dir) ext = "EXE";
  }
  if (base.empty()) base = "_";
  unsigned& n = next[base.substr(0, 6) + "." + ext];
  for (n = std::max(n, 1u);; ++n) {
    std::string tail = "~" + std::to_string(n);
    std::string candidate = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) candidate += "." + ext;
    if (!taken.count(candidate)) return candidate;
  }
}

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
  base = base.substr(0, std::min<size_t>(base.size(), 8));
  ext = ext.substr(0, std::min<size_t>(ext.size(), 3));
  if (base.empty() || !valid_field(base, 8, allow_wildcards) || !valid_field(ext, 3, allow_wildcards))
    return std::nullopt;
  std::string out(base);
  if (!ext.empty()) out += "." + std::string(ext);
  return keep_case == KeepCase::kYes ? out : upper_ascii(out);
}

std::vector<NamedEntry> assign_dos_names(std::vector<HostName> names, const HandedOut* handed_out) {
  std::sort(names.begin(), names.end(),
            [](const HostName& a, const HostName& b) { return a.name < b.name; });
  std::unordered_set<std::string> taken(names.size() * 2);
  std::vector<NamedEntry> out;
  std::vector<const HostName*> fresh;
  if (handed_out) {
    // Aliases stay reserved even when their entry is gone; a plain 8.3 name
    // is free again once its owner has left, since it names itself.
    for (const auto& [host_name, dos_name] : *handed_out)
      if (dos_name != upper_ascii(host_name)) taken.insert(dos_name);
    for (const HostName& h : names) {
      auto it = handed_out->find(h.name);
      bool alias = it != handed_out->end() && it->second != upper_ascii(h.name);
      if (it != handed_out->end() && (alias || !taken.count(it->second))) {
        taken.insert(it->second);
        out.push_back({h.name, it->second, h.is_dir});
      } else {
        fresh.push_back(&h);
      }
    }
  } else {
    for (const HostName& h : names) fresh.push_back(&h);
  }
  std::vector<const HostName*> exe, rest;
  for (const HostName* hp : fresh) {
    const HostName& h = *hp;
    bool plain_executable = h.is_executable && !h.is_dir && h.name.find('.') == std::string::npos;
    std::string upper = upper_ascii(h.name);
    if (plain_executable && is_valid_83(h.name)) {
      exe.push_back(&h);
    } else if (!plain_executable && is_valid_83(h.name) && !taken.count(upper)) {
      taken.insert(upper);
      out.push_back({h.name, upper, h.is_dir});
    } else {
      rest.push_back(&h);
    }
  }
  // Extension-less host programs are listed as NAME.EXE, after the names
  // that are already valid, so a real TOOL.EXE keeps its own name.
  for (const HostName* h : exe) {
    std::string upper = upper_ascii(h->name) + ".EXE";
    if (taken.count(upper)) {
      rest.push_back(h);
      continue;
    }
    taken.insert(upper);
    out.push_back({h->name, upper, false});
  }
  std::sort(rest.begin(), rest.end(), [](const HostName* a, const HostName* b) { return a->name < b->name; });
  std::map<std::string, unsigned> next;
  for (const HostName* h : rest) {
    std::string alias = make_alias(*h, taken, next);
    taken.insert(alias);
    out.push_back({h->name, alias, h->is_dir});
  }
  std::sort(out.begin(), out.end(),
            [](const NamedEntry& a, const NamedEntry& b) { return a.dos_name < b.dos_name; });
  return out;
}

std::optional<FcbPattern> fcb_pattern(std::string_view pattern) {
  FcbPattern p;
  std::memset(p.field, ' ', sizeof p.field);
  p.has_wildcards = false;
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

const NamedEntry* DirTable::find(const std::string& dos_name) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), dos_name,
                             [](const NamedEntry& e, const std::string& name) { return e.dos_name < name; });
  return it != entries.end() && it->dos_name == dos_name ? &*it : nullptr;
}

std::shared_ptr<const DirTable> NameCache::table(const std::string& host_dir) {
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
  std::vector<HostName> names;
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
    names.push_back(std::move(h));
  }
  ::closedir(dir);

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
    const size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    const size_t tab = line.rfind('\t');
    if (b == std::string_view::npos || tab == std::string_view::npos || tab < b) continue;
    uint64_t device = 0, inode = 0;
    const auto d = std::from_chars(line.data(), line.data() + a, device);
    const auto i = std::from_chars(line.data() + a + 1, line.data() + b, inode);
    if (d.ec != std::errc{} || d.ptr != line.data() + a || i.ec != std::errc{} || i.ptr != line.data() + b) continue;
    const std::string dos_name(line.substr(tab + 1));
    if (dos_name.empty() || dos_name.size() > 12) continue;
    adopted[{device, inode}][unescape_name(line.substr(b + 1, tab - b - 1))] = dos_name;
  }
  // Until its next table a directory knows them as handed out before.
  for (auto& [key, names] : adopted) handed_out_[key] = HandedOutIn{nullptr, std::move(names)};
  slots_.clear();  // tables made before were made without them
}

}  // namespace host
