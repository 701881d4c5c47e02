#include "tree_ops.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "dos_env.h"
#include "host/dos/kernel.h"
#include "host/dos/trash.h"

namespace fs = std::filesystem;

namespace companion {
namespace {

std::string why(const std::error_code& ec);

struct Words {
  std::vector<std::string> paths;
  std::vector<char> switches;  // upper-case letters after '/'
  std::string bad_switch;
};

// A word of one letter after '/' is a switch when it is one of `known`;
// another word of one component after '/' that names nothing on the host is
// a wrong switch; anything else is a path.
Words split_words(const std::vector<std::string>& args, const std::string& known) {
  Words w;
  for (const std::string& a : args) {
    const char letter = a.size() == 2 && a[0] == '/'
                            ? static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])))
                            : '\0';
    std::error_code ec;
    if (letter != '\0' && known.find(letter) != std::string::npos)
      w.switches.push_back(letter);
    else if (a.size() > 1 && a[0] == '/' && a.find('/', 1) == std::string::npos && !fs::exists(a, ec))
      w.bad_switch = a;
    else
      w.paths.push_back(a);
  }
  return w;
}

bool has(const Words& w, char letter) {
  return std::find(w.switches.begin(), w.switches.end(), letter) != w.switches.end();
}

// The path the user meant, as an absolute host path ("" when its directory
// does not exist).
fs::path host_form(host::DosKernel& dos, const std::string& word) {
  const std::string resolved = resolve_path(dos, word);
  if (resolved.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(resolved, ec);
  return ec ? fs::path{} : p.lexically_normal();
}

// How a path is named to the user: its DOS form when a drive holds it.
std::string shown(host::DosKernel& dos, const fs::path& p) {
  const std::string d = dos.dos_path(p.string());
  return d.empty() ? p.string() : d;
}

std::string relative_dos(const fs::path& p) {
  std::string s = p.generic_string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

fs::path canonical_or_normal(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// True when `inner` is `outer` or below it (both resolved through links).
bool within(const fs::path& inner, const fs::path& outer) {
  const fs::path i = canonical_or_normal(inner), o = canonical_or_normal(outer);
  auto it = i.begin();
  for (auto ot = o.begin(); ot != o.end(); ++ot, ++it) {
    if (ot->empty()) continue;  // a trailing separator
    if (it == i.end() || *it != *ot) return false;
  }
  return true;
}

class Copier {
 public:
  Copier(host::DosKernel& dos, std::ostream& out, bool subdirs, bool empty_dirs)
      : dos_(dos), out_(out), subdirs_(subdirs), empty_dirs_(empty_dirs) {}
  ~Copier() {
    if (dir_fd_ >= 0) ::close(dir_fd_);
    if (proc_fd_ >= 0) ::close(proc_fd_);
  }
  Copier(const Copier&) = delete;
  Copier& operator=(const Copier&) = delete;

  // The files of `from` into `to`, and its subdirectories as asked.
  void tree(const fs::path& from, const fs::path& to, const fs::path& shown_as) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    if (ec) {
      error("Cannot read " + shown(dos_, from) + ": " + ec.message());
      return;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& e : entries) {
      if (failed_) return;  // the first error ends the copy
      const fs::path name = e.path().filename();
      std::error_code status_ec;
      if (e.is_symlink(status_ec)) {
        link(e.path(), to / name, shown_as / name);
      } else if (e.is_directory(status_ec)) {
        if (subdirs_) subdirectory(e.path(), to / name, shown_as / name);
      } else {
        file(e.path(), to / name, shown_as / name, e.is_regular_file(status_ec));
      }
    }
  }

  // A file appears under its name only once it is complete: its bytes go
  // to an unnamed file in the target directory that is given the name at
  // the end (or, where the name is taken or the file system has no unnamed
  // files, to a scratch name renamed over the target). A copy that fails (a
  // full disk) or is killed leaves neither a truncated file nor a
  // half-replaced one behind. `regular` says the directory listing has
  // already told the file's type.
  void file(const fs::path& from, const fs::path& to, const fs::path& shown_as, bool regular = false) {
    const fs::path dir = to.parent_path();
    if (dir != dir_ && !make_dir(dir)) return;
    std::error_code ec = target_dir(dir);
    if (!ec) ec = copy_whole(from, to.filename().string(), regular);
    if (ec) {
      std::error_code ignored;
      if (fs::is_directory(fs::symlink_status(to, ignored)))
        error("Cannot copy " + relative_dos(shown_as) + ": a directory holds its name");
      else
        error("Cannot copy " + relative_dos(shown_as) + ": " + why(ec));
      return;
    }
    say(relative_dos(shown_as));
    ++files_;
  }

  int files() const { return files_; }
  bool failed() const { return failed_; }

 private:
  void subdirectory(const fs::path& from, const fs::path& to, const fs::path& shown_as) {
    // A link in the destination is replaced by a real directory: writing
    // through it would put the copy into another tree.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(to, ec)) && !fs::remove(to, ec)) {
      error("Cannot replace the link " + relative_dos(shown_as) + ": " + why(ec));
      return;
    }
    if (empty_dirs_ && !make_dir(to)) return;
    // Without /E a subdirectory is made only when a file goes into it.
    tree(from, to, shown_as);
  }

  // A link is copied as a link, never followed into another tree.
  void link(const fs::path& from, const fs::path& to, const fs::path& shown_as) {
    if (!make_dir(to.parent_path())) return;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(to, ec))) fs::remove(to, ec);
    ec.clear();
    fs::copy_symlink(from, to, ec);
    if (ec) {
      error("Cannot copy " + relative_dos(shown_as) + ": " + why(ec));
      return;
    }
    say(relative_dos(shown_as));
    ++files_;
  }

  bool make_dir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (fs::exists(fs::symlink_status(dir, ec))) {
      error("Cannot make directory " + shown(dos_, dir) + ": a file holds its name");
      return false;
    }
    fs::create_directories(dir, ec);
    if (ec) error("Cannot make directory " + shown(dos_, dir) + ": " + why(ec));
    return !ec;
  }

  void error(const std::string& message) {
    say(message);
    failed_ = true;
  }

  // A line of progress. On a terminal each write wakes the screen that
  // shows it, so lines go out in bursts: when a burst has lasted long
  // enough to be seen, before a copy that may take a while, and at the end
  // (the caller flushes before any question and at exit).
  void say(const std::string& line) {
    out_ << line << '\n';
    const auto now = std::chrono::steady_clock::now();
    if (now - last_flush_ >= kBurst) flush_at(now);
  }
  void flush_at(std::chrono::steady_clock::time_point now) {
    out_.flush();
    last_flush_ = now;
  }

  // The target directory as an open descriptor, kept while the files of
  // one directory are copied.
  std::error_code target_dir(const fs::path& dir) {
    if (dir == dir_) return {};
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_.clear();
    dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return errno_code();
    dir_ = dir;
    unnamed_files_ = true;  // each directory may lie on another file system
    return {};
  }

  std::error_code copy_whole(const fs::path& from, const std::string& name, bool regular) {
    std::error_code ec;
    // Opening a device or a pipe could wait or act: only files are copied.
    if (!regular && !fs::is_regular_file(fs::status(from, ec)))
      return ec ? ec : std::make_error_code(std::errc::not_supported);
    const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) return errno_code();
    if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::not_supported);
    if (st.st_size >= kLongCopyBytes) flush_at(std::chrono::steady_clock::now());
    if (unnamed_files_ && proc_fd()) {
      bool fall_back = false;
      ec = copy_unnamed(in.fd, st, name, fall_back);
      if (!fall_back) return ec;
      unnamed_files_ = false;
      if (::lseek(in.fd, 0, SEEK_SET) != 0) return errno_code();
    }
    return copy_by_scratch(in.fd, st, name);
  }

  // Sets `fall_back` when this file system or this process cannot name an
  // unnamed file (nothing is left behind then).
  std::error_code copy_unnamed(int in, const struct stat& st, const std::string& name, bool& fall_back) {
    Fd out(::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.fd < 0) {
      fall_back = true;  // the scratch name meets the same refusal, if any, and says it
      return {};
    }
    if (std::error_code ec = copy_data(in, out.fd, st)) return ec;
    const std::string self = std::to_string(out.fd);
    if (::linkat(proc_fd_, self.c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return out.close();
    if (errno != EEXIST) {
      fall_back = errno == ENOENT || errno == EPERM || errno == EINVAL || errno == EOPNOTSUPP;
      return fall_back ? std::error_code{} : errno_code();
    }
    // The name is taken: the complete copy is named beside it and renamed
    // over it (a link in its place is replaced, not written through).
    const std::string scratch = scratch_name(name);
    if (::linkat(proc_fd_, self.c_str(), dir_fd_, scratch.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST || ::unlinkat(dir_fd_, scratch.c_str(), 0) != 0 ||
          ::linkat(proc_fd_, self.c_str(), dir_fd_, scratch.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno_code();
    }
    return rename_scratch(scratch, name, out.close());
  }

  std::error_code copy_by_scratch(int in, const struct stat& st, const std::string& name) {
    const std::string scratch = scratch_name(name);
    Fd out(::openat(dir_fd_, scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IWUSR));
    if (out.fd < 0) return errno_code();
    std::error_code ec = copy_data(in, out.fd, st);
    const std::error_code closed = out.close();
    return rename_scratch(scratch, name, ec ? ec : closed);
  }

  std::error_code rename_scratch(const std::string& scratch, const std::string& name, std::error_code ec) {
    if (!ec && ::renameat(dir_fd_, scratch.c_str(), dir_fd_, name.c_str()) != 0) ec = errno_code();
    if (ec) ::unlinkat(dir_fd_, scratch.c_str(), 0);
    return ec;
  }

  // The source's mode bits, then its bytes (in the kernel where it can).
  static std::error_code copy_data(int in, int out, const struct stat& st) {
    if (::fchmod(out, st.st_mode) != 0) return errno_code();
    if (st.st_size == 0) return {};
    // The size the file had when opened, as the listing showed it; less
    // when it shrinks meanwhile.
    off_t left = st.st_size;
    while (left > 0) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
      if (n > 0) {
        left -= n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno_code();
      break;  // not between these two files, or cut short: the rest by reads
    }
    if (left == 0) return {};
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n == 0) return {};
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_code();
      }
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno_code();
        done += w;
      }
    }
  }

  std::string scratch_name(const std::string& name) const { return "." + name + ".xcopy-" + pid_; }

  // /proc/self/fd, through which an unnamed file is given its name.
  bool proc_fd() {
    if (proc_fd_ == -1) proc_fd_ = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc_fd_ < 0) proc_fd_ = -2;
    return proc_fd_ >= 0;
  }

  struct Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes now, saying whether the last writes failed.
    std::error_code close() {
      const int f = fd;
      fd = -1;
      return ::close(f) == 0 ? std::error_code{} : errno_code();
    }
    int fd;
  };
  static std::error_code errno_code() { return {errno, std::generic_category()}; }

  static constexpr std::chrono::milliseconds kBurst{20};
  static constexpr off_t kLongCopyBytes = 1 << 20;

  host::DosKernel& dos_;
  std::ostream& out_;
  bool subdirs_, empty_dirs_;
  int files_ = 0;
  bool failed_ = false;
  std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
  fs::path dir_;         // the target directory open as dir_fd_
  int dir_fd_ = -1;
  bool unnamed_files_ = true;  // false where they failed in dir_
  int proc_fd_ = -1;     // -2 when there is none
  const std::string pid_ = std::to_string(::getpid());
};

// A host error in the user's words; the host's write protection is named
// the way a read-only drive is.
std::string why(const std::error_code& ec) {
  if (ec == std::errc::read_only_file_system) return "Write protect error";
  return ec.message();
}

// Asks a yes/no question on the terminal; anything but y is no.
bool confirm(std::istream& in, std::ostream& out, const std::string& question) {
  out << question << " [yn] " << std::flush;
  std::string answer;
  if (!std::getline(in, answer)) return false;
  const auto first = answer.find_first_not_of(" \t");
  return first != std::string::npos && (answer[first] == 'y' || answer[first] == 'Y');
}

}  // namespace

std::vector<std::string> protected_roots(host::DosKernel& dos) {
  std::vector<std::string> roots{"/"};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    uint16_t error = 0;
    if (auto p = dos.host_path(root.c_str(), &error)) roots.push_back(canonical_or_normal(*p).string());
  }
  return roots;
}

int xcopy(host::DosKernel& dos, const std::vector<std::string>& args, std::ostream& out) {
  const Words w = split_words(args, "SE");
  if (!w.bad_switch.empty()) {
    out << "Invalid switch - " << w.bad_switch << "\n";
    return XCOPY_BAD_USAGE;
  }
  if (w.paths.empty() || w.paths.size() > 2) {
    out << "Usage: XCOPY source [destination] [/S] [/E]\n";
    return XCOPY_BAD_USAGE;
  }
  const fs::path source = host_form(dos, w.paths[0]);
  std::error_code ec;
  if (source.empty() || !fs::exists(fs::symlink_status(source, ec))) {
    out << "File not found - " << w.paths[0] << "\n";
    return XCOPY_NO_FILES;
  }
  const fs::path target = w.paths.size() == 2 ? host_form(dos, w.paths[1]) : fs::current_path(ec);
  if (target.empty()) {
    out << "Invalid path - " << w.paths[1] << "\n";
    return XCOPY_BAD_USAGE;
  }
  const bool empty_dirs = has(w, 'E');
  Copier copier(dos, out, empty_dirs || has(w, 'S'), empty_dirs);
  const bool tree = fs::is_directory(fs::symlink_status(source, ec));
  // One file goes into the destination directory, or is the destination.
  const fs::path to = tree || !fs::is_directory(target, ec) ? target : target / source.filename();
  if (const std::string refusal = write_refusal(dos, to.string()); !refusal.empty()) {
    out << refusal << "\n";
    return XCOPY_WRITE_ERROR;
  }
  if (tree) {
    if (within(target, source)) {
      out << "Cannot copy a directory into itself - " << shown(dos, target) << "\n";
      return XCOPY_BAD_USAGE;
    }
    copier.tree(source, target, fs::path{});
  } else {
    if (canonical_or_normal(to) == canonical_or_normal(source) || fs::equivalent(to, source, ec)) {
      out << "File cannot be copied onto itself\n";
      return XCOPY_BAD_USAGE;
    }
    copier.file(source, to, source.filename());
  }
  if (copier.failed()) {
    out << "Copy stopped after " << copier.files() << " File(s): the copy is not complete\n";
    return XCOPY_WRITE_ERROR;
  }
  out << copier.files() << " File(s) copied\n";
  return XCOPY_OK;  // the whole tree, an empty one too
}

int deltree(host::DosKernel& dos, const std::vector<std::string>& args, std::istream& in,
            std::ostream& out) {
  const Words w = split_words(args, "Y");
  if (!w.bad_switch.empty()) {
    out << "Invalid switch - " << w.bad_switch << "\n";
    return 1;
  }
  if (w.paths.empty()) {
    out << "Usage: DELTREE [/Y] path...\n";
    return 1;
  }
  const bool ask = !has(w, 'Y');
  const std::vector<std::string> roots = protected_roots(dos);
  int status = 0;
  for (const std::string& word : w.paths) {
    fs::path p = host_form(dos, word);
    // "LINK\" names the link, not the tree behind it: with the separator
    // kept, the link would be followed and that tree emptied.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    std::error_code ec;
    const fs::file_status st = p.empty() ? fs::file_status{} : fs::symlink_status(p, ec);
    if (p.empty() || !fs::exists(st)) {
      out << "Cannot find " << word << "\n";
      status = 1;
      continue;
    }
    const bool is_dir = fs::is_directory(st);
    const std::string name = shown(dos, p);
    if (is_dir && std::find(roots.begin(), roots.end(), canonical_or_normal(p).string()) != roots.end()) {
      out << "Cannot delete the root of a drive - " << name << "\n";
      status = 1;
      continue;
    }
    // Deleting a directory that holds a drive's root would delete the root.
    if (is_dir && std::any_of(roots.begin(), roots.end(),
                              [&](const std::string& r) { return within(r, p); })) {
      out << "Cannot delete a directory that holds the root of a drive - " << name << "\n";
      status = 1;
      continue;
    }
    // Deleting changes the directory that holds the entry.
    if (std::string refusal = write_refusal(dos, p.string()); !refusal.empty() ||
        !(refusal = write_refusal(dos, p.parent_path().string())).empty()) {
      out << refusal << "\n";
      status = 1;
      continue;
    }
    if (ask && !confirm(in, out,
                        is_dir ? "Delete directory \"" + name + "\" and all its subdirectories?"
                               : "Delete file \"" + name + "\"?"))
      continue;
    out << "Deleting " << name << "...\n";
    // The file manager's Delete: into the user's Trash, whole, where one
    // takes it; else (and for every other DELTREE) gone for good.
    // remove_all takes a link away without following it.
    if (dos.user_deletes() && host::move_to_trash(p.string()) == host::TrashOutcome::kTrashed) continue;
    fs::remove_all(p, ec);
    if (ec) {
      out << "Cannot delete " << name << ": " << why(ec) << "\n";
      status = 1;
    }
  }
  return status;
}

void pause_after_failure(std::ostream& out) {
  if (!::isatty(STDIN_FILENO)) return;
  out << "Press any key to continue . . ." << std::flush;
  termios saved{};
  const bool raw = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  out << "\n";
}

}  // namespace companion
