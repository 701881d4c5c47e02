// The environment (PATH, COMSPEC), the drive map handed to companions, and
// host paths back to their DOS form.
#include <cstring>
#include <filesystem>

#include "host/dos/internal.h"

namespace host {
namespace {

// ';' ends an item of the map, ',' a writable place, ':' a directory (so a
// directory may hold any of them).
std::string escape_map(const std::string& dir) {
  std::string out;
  for (char c : dir) {
    // The percent sign is escaped too, so a directory whose name really holds "%3B" is written as
    // "%253B" and decodes back to "%3B", not to ';'.
    if (c == '%') out += "%25";
    else if (c == ';') out += "%3B";
    else if (c == ',') out += "%2C";
    else if (c == ':') out += "%3A";
    else out += c;
  }
  return out;
}

// Undoes escape_map in one pass, never looking again at what it has decoded: "%253B" gives '%' and
// then the plain text "3B". A '%' that starts none of the four codes, or stands too near the end
// for one, is copied as it is.
std::string unescape_map(const std::string& text) {
  static const struct {
    const char* code;
    char c;
  } kCodes[] = {{"%25", '%'}, {"%3B", ';'}, {"%2C", ','}, {"%3A", ':'}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool decoded = false;
    for (const auto& k : kCodes) {
      if (text.compare(i, 3, k.code) == 0) {
        out += k.c;
        // Together with the loop's own step this passes the three characters of the code.
        i += 2;
        decoded = true;
        break;
      }
    }
    if (!decoded) out += text[i];
  }
  return out;
}

// Begins with a raw ':', which escape_map never leaves in a directory, so a folder name cannot be
// mistaken for the mark.
constexpr const char* kWritableMark = ":writable=";

}  // namespace

// Names are matched exactly, capitals included. The pointer leads into the kernel's own string and
// holds only as long as that string is unchanged.
const char* DosKernel::getenv(const char* name) const {
  if (!name) return nullptr;
  if (!std::strcmp(name, "PATH")) return path_env_.c_str();
  if (!std::strcmp(name, "COMSPEC")) return comspec_env_.c_str();
  return nullptr;
}

// Writes the mapped drives in letter order in the form parse_drive_map reads, for example
// "C=/home/games:ro;D=/srv/data".
std::string DosKernel::drive_map_environment() const {
  std::string out;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[i];
    if (!d.mapped) continue;
    if (!out.empty()) out += ';';
    out += static_cast<char>('A' + i);
    out += '=';
    // An empty root stands for the host's "/". It must be spelled out, since the parser drops a
    // bare "D=" as too short.
    out += escape_map(d.host_root.empty() ? "/" : d.host_root);
    if (d.read_only) out += ":ro";
    if (d.default_map) {
      out += kWritableMark;
      for (size_t p = 0; p < default_writable_.size(); ++p) out += (p ? "," : "") + escape_map(default_writable_[p]);
    }
  }
  return out;
}

std::vector<DriveOption> parse_drive_map(const std::string& text) {
  std::vector<DriveOption> drives;
  size_t start = 0;
  // Runs once more when start equals the size, so empty text or a trailing ';' yields an empty
  // item, which the length test below discards.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // An item without a drive letter, '=' and at least one more character is skipped, and the rest
    // of the map still counts.
    if (item.size() >= 3 && item[1] == '=' && std::isalpha(static_cast<unsigned char>(item[0]))) {
      DriveOption d;
      d.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
      std::string dir = item.substr(2);
      // The marks are looked for in the still escaped text. Decoding first would turn a "%3A" or
      // "%2C" of a folder name into a separator.
      if (size_t mark = dir.find(kWritableMark); mark != std::string::npos) {
        d.default_map = true;
        const std::string places = dir.substr(mark + std::strlen(kWritableMark));
        dir.resize(mark);
        for (size_t at = 0; at < places.size();) {
          size_t comma = places.find(',', at);
          if (comma == std::string::npos) comma = places.size();
          if (comma > at) d.writable.push_back(unescape_map(places.substr(at, comma - at)));
          at = comma + 1;
        }
      } else if (dir.size() > 3 && dir.compare(dir.size() - 3, 3, ":ro") == 0) {
        d.read_only = true;
        dir.resize(dir.size() - 3);
      }
      d.host_dir = unescape_map(dir);
      drives.push_back(d);
    }
    start = end + 1;
  }
  return drives;
}

// Finds the drive that holds a host path and walks down from its root, collecting the DOS name and
// the host name of each component side by side.
std::optional<DosKernel::Located> DosKernel::locate(const std::string& host_path, int prefer) {
  std::filesystem::path p(host_path);
  if (p.is_relative()) p = std::filesystem::current_path() / p;
  // Dots are removed by text alone: links are not followed and the path need not exist.
  std::string host = p.lexically_normal().string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();

  // The character after the root must be '/', so "/home/a" holds "/home/a/b" but not "/home/ab".
  auto holds = [&host](const std::string& root) {
    return root.empty() ? host[0] == '/'
                        : host == root || (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                                           host[root.size()] == '/');
  };
  int best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[i];
    if (!d.mapped || !holds(d.host_root)) continue;
    // A preferred drive that holds the path wins at once, even over one with a longer root.
    if (i == prefer) {
      best = i;
      break;
    }
    // The deepest root wins: with C at "/home" and D at "/home/games", "/home/games/x" belongs to
    // D. Of equal roots the first letter stays.
    if (best < 0 || d.host_root.size() > best_length) {
      best = i;
      best_length = d.host_root.size();
    }
  }
  if (best < 0) return std::nullopt;

  Located out;
  out.drive = static_cast<uint8_t>(best);
  std::string dir = root_path(out.drive);
  std::string rest = host.substr(std::min(drives_[best].host_root.size(), host.size()));
  size_t start = 0;
  // Goes one past the end so that the last component, which no '/' follows, is taken too.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '/') continue;
    std::string name = rest.substr(start, i - start);
    start = i + 1;
    if (name.empty()) continue;
    // The capitals are the fallback for a name its directory's table does not list, or when there
    // is no table.
    std::string dos_name = upper_ascii(name);
    if (auto table = names_->table(dir))
      for (const NamedEntry& e : table->entries)
        if (e.host_name == name) dos_name = e.dos_name;
    out.dos.push_back(dos_name);
    out.host.push_back(name);
    dir = join_host(dir, name);
  }
  return out;
}

// Gives "C:\" for a drive's root and an empty string when no drive holds the path.
std::string DosKernel::dos_path(const std::string& host_path) {
  auto where = locate(host_path);
  if (!where) return "";
  std::string out = std::string(1, static_cast<char>('A' + where->drive)) + ":\\";
  for (size_t i = 0; i < where->dos.size(); ++i) out += (i ? "\\" : "") + where->dos[i];
  return out;
}

std::string DosKernel::names_table() const { return names_->handed_out_text(); }

void DosKernel::adopt_names_table(std::string_view text) {
  names_->adopt(text);
  // The current directories hold host names already: only their DOS text
  // may change to the adopted names.
  for (Drive& d : drives_) {
    if (!d.mapped || d.directory_hosts.empty()) continue;
    std::string host = root_path(static_cast<uint8_t>(&d - drives_));
    for (const std::string& name : d.directory_hosts) host = join_host(host, name);
    // The drive itself is preferred; otherwise another drive mapped deeper in the same tree could
    // claim the directory and its text would not fit this one.
    if (auto where = locate(host, static_cast<int>(&d - drives_)); where && where->drive == &d - drives_) {
      std::string dir;
      for (size_t i = 0; i < where->dos.size(); ++i) dir += (i ? "\\" : "") + where->dos[i];
      // A text that has become too long is not taken; the drive keeps its former one.
      if (dir.size() <= kMaxDirectory) d.directory = dir;
    }
  }
}

std::string DosKernel::current_host_directory() {
  std::string dir = root_path(current_drive_);
  for (const std::string& name : drives_[current_drive_].directory_hosts) dir = join_host(dir, name);
  return dir;
}

bool DosKernel::set_current_host_directory(const std::string& host_dir, int prefer) {
  auto where = locate(host_dir, prefer);
  if (!where) return false;
  std::string text;
  for (size_t i = 0; i < where->dos.size(); ++i) text += (i ? "\\" : "") + where->dos[i];
  // Checked before anything is assigned, so a refused directory leaves the drive and its current
  // directory as they were.
  if (text.size() > kMaxDirectory) return false;
  Drive& d = drives_[where->drive];
  // Both forms change together: holds_current_directory compares the DOS text, while
  // current_host_directory walks the host names.
  d.directory = text;
  d.directory_hosts = where->host;
  current_drive_ = where->drive;
  return true;
}

}  // namespace host
