/*
 * Settles which host directory DOS starts in and, for an installed run, brings the runtime
 * directory into line with the shipped defaults. settle_start_directory makes the paths absolute
 * first, then has prepare_runtime compare the shipped MANIFEST with the stamp kept from the last
 * layout and copy or remove files where the two differ. The stamp is written last, so it vouches
 * only for a layout that reached its end. Failures travel as text, with "" for success.
 * check_drive_directories tests the drive directories as they stand in the options, so it belongs
 * after the paths are settled.
 */
#include "host/runtime_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/options.h"
#include "host/places.h"

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStampName = ".orvandel-installed";

// getline yields no empty part after a final slash: "DESKTOP/" splits into "DESKTOP" alone, so the
// last line has to turn it down. Without these checks a joined path could land outside the runtime
// directory.
bool safe_relative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return path.back() != '/';
}

bool read_text(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

bool same_letters(std::string a, std::string b) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  return lower(std::move(a)) == lower(std::move(b));
}

// The kind counts as well as the path: a name that was a directory and is now a file is a
// different entry.
bool lists(const std::vector<ManifestEntry>& entries, const ManifestEntry& e) {
  return std::any_of(entries.begin(), entries.end(), [&](const ManifestEntry& x) {
    return x.directory == e.directory && x.path == e.path;
  });
}

// Copies `from` over `to` through a temporary file and a rename, so that a
// running program keeps its old file and no half-written one is ever seen.
std::string replace_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::path temp = to;
  temp += ".orvandel-new";
  fs::create_directories(to.parent_path(), ec);
  // The temporary file lies beside the target, so the rename stays within one file system.
  // Overwriting allows for one left by a run cut short.
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    std::error_code ignored;
    // A separate error code keeps the first failure in `ec` for the message.
    fs::remove(temp, ignored);
    return "cannot write " + to.string() + ": " + ec.message();
  }
  return "";
}

// Holds an exclusive lock on the directory while a refresh runs, so two
// starts at once do not lay it out over each other.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    // Waits until another start lets go; closing the descriptor releases the lock.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

}  // namespace

// The version and the checksums are skipped, not checked. The path is all that follows the second
// space, so "F ab12 icons/a b.ico" gives "icons/a b.ico". On false, `out` may still hold the
// entries before the bad line.
bool parse_manifest(const std::string& text, std::vector<ManifestEntry>& out) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line.rfind("orvandel ", 0) != 0) return false;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ManifestEntry e;
    if (line.rfind("D ", 0) == 0) {
      e.directory = true;
      e.path = line.substr(2);
    } else if (line.rfind("F ", 0) == 0 && line.find(' ', 2) != std::string::npos) {
      e.path = line.substr(line.find(' ', 2) + 1);
    } else {
      return false;
    }
    if (!safe_relative(e.path)) return false;
    out.push_back(std::move(e));
  }
  return true;
}

bool is_user_file(const std::string& path) {
  // The prefix is eight characters with its slash, so the bare name "DESKTOP" does not match; a
  // shorter path just compares unequal.
  return same_letters(path, "setup.ini") || same_letters(path, "fileassc.dat") ||
         same_letters(path.substr(0, 8), "DESKTOP/");
}

std::string prepare_runtime(const std::string& defaults, const std::string& dir) {
  std::string shipped_text;
  std::vector<ManifestEntry> shipped;
  fs::path manifest = fs::path(defaults) / "MANIFEST";
  if (!read_text(manifest, shipped_text)) return "cannot read " + manifest.string();
  if (!parse_manifest(shipped_text, shipped)) return manifest.string() + " is damaged";

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot make " + dir + ": " + ec.message();
  if (fs::equivalent(dir, defaults, ec)) return "";  // running in the defaults themselves

  fs::path stamp = fs::path(dir) / kStampName;
  std::string laid_out;
  // Tried without the lock first, so that an unchanged installation costs two reads; the stamp is
  // read again once the lock is held.
  if (read_text(stamp, laid_out) && laid_out == shipped_text) return "";
  DirectoryLock lock(dir);
  bool first_start = !read_text(stamp, laid_out);
  if (!first_start && laid_out == shipped_text) return "";  // another start just did it
  std::vector<ManifestEntry> earlier;
  // A damaged stamp counts as listing nothing: no old file is removed, and missing user files are
  // copied again.
  if (!first_start && !parse_manifest(laid_out, earlier)) earlier.clear();

  for (const ManifestEntry& e : shipped) {
    fs::path target = fs::path(dir) / e.path;
    if (e.directory) {
      fs::create_directories(target, ec);
      if (ec) return "cannot make " + target.string() + ": " + ec.message();
      continue;
    }
    if (is_user_file(e.path)) {
      bool new_to_user = first_start || !lists(earlier, e);
      // A user file the earlier MANIFEST already listed is skipped even when missing, so one the
      // user deleted stays deleted. symlink_status does not follow links, so even a dangling link
      // counts as present.
      if (!new_to_user || fs::exists(fs::symlink_status(target, ec))) continue;
    }
    std::string error = replace_file(fs::path(defaults) / e.path, target);
    if (!error.empty()) return error;
  }
  for (const ManifestEntry& e : earlier) {
    if (e.directory || is_user_file(e.path) || lists(shipped, e)) continue;
    fs::path target = fs::path(dir) / e.path;
    auto status = fs::symlink_status(target, ec);
    // A link is removed itself, not what it points to, and a directory now standing under that
    // name is left alone.
    if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(target, ec);
  }
  // Written last: a refresh cut short is done again on the next start.
  fs::path stamp_temp = stamp;
  stamp_temp += ".new";
  {
    std::ofstream out(stamp_temp, std::ios::binary | std::ios::trunc);
    out << shipped_text;
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) return "cannot write " + stamp.string();
  }
  fs::rename(stamp_temp, stamp, ec);
  if (ec) return "cannot write " + stamp.string() + ": " + ec.message();
  return "";
}

std::string settle_start_directory(Options& options, const Places& places, const std::string& launch_dir) {
  auto absolute = [&](const std::string& path) {
    fs::path p(path);
    return (p.is_relative() ? fs::path(launch_dir) / p : p).lexically_normal().string();
  };
  for (DriveOption& d : options.drives) d.host_dir = absolute(d.host_dir);
  // An empty option must stay empty: made absolute, it would turn into `launch_dir` and hide that
  // none was given.
  std::string runtime = options.runtime_dir.empty() ? "" : absolute(options.runtime_dir);
  if (runtime.empty() && places.installed) {
    runtime = user_runtime_dir();
    if (runtime.empty()) return "no home directory is known (HOME is not set) for the runtime directory";
  }
  if (places.installed) {
    std::string error = prepare_runtime(places.defaults_dir, runtime);
    if (!error.empty()) return "runtime directory " + runtime + ": " + error;
  } else if (!runtime.empty()) {
    std::error_code ec;
    if (!fs::is_directory(runtime, ec)) return "--runtime " + runtime + " is not a directory";
  }
  while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
  options.host_cwd = runtime.empty() ? launch_dir : runtime;
  return "";
}

std::string check_drive_directories(const Options& options) {
  for (const DriveOption& d : options.drives) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d.letter)));
    if (letter == 'A' || letter == 'B') continue;
    std::error_code ec;
    // Follows links, so a drive may map to a link that leads to a directory.
    const fs::file_status st = fs::status(d.host_dir, ec);
    // A mapping from the configuration file says where it was written.
    const std::string named = (d.origin.empty() ? "" : d.origin + ": ") + "drive " + letter +
                              ": " + d.host_dir + ": ";
    if (!fs::exists(st)) return named + "no such directory";
    if (!fs::is_directory(st)) return named + "not a directory";
  }
  return "";
}

}  // namespace host
