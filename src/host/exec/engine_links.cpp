/*
 * Brings what a program did in a directory of links back to the real files once the engine has
 * ended. settle_links() lists the directory once and works in two passes, first over the links and
 * then over everything else, marking each of our links it can account for. move_entry() does the
 * moving, by rename where it can and by copy across file systems. What cannot be moved stays where
 * it is, and the notes returned tell the user so.
 */
#include "host/exec/engine_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/dos/names.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// readlink() does not end its result with a NUL, so the length comes from its return value. A
// failure gives an empty string.
std::string link_target(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// lstat() makes a dangling link count as existing, since its name is taken all the same.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames without replacing anything; where the file system cannot say so
// itself, a name found taken fails the rename.
bool rename_new(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL is how a file system without this flag answers. Any other error is final and stays in
  // errno, where move_entry() looks for EXDEV.
  if (errno != EINVAL) return false;
  if (exists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Short writes are continued from where they stopped, and interrupted reads and writes are tried
// again.
bool copy_file_to(const std::string& from, int out) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w > 0) done += w;
      else ok = w < 0 && errno == EINTR;
    }
  }
  ::close(in);
  // Storage errors that surface late are caught here, before move_entry() gives the copy its final
  // name and deletes the source.
  return ok && ::fsync(out) == 0;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Moves a file or directory to an exact new name. On failure the source is still at its old path
// and why, when given, holds the reason. Without replace a taken name is an error; with it a free
// name is fine too.
bool move_entry(const std::string& from, const std::string& to, bool replace, std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  struct stat old {}, source {};
  if (::lstat(from.c_str(), &source) != 0) return fail(std::strerror(errno));
  const bool had = ::lstat(to.c_str(), &old) == 0;
  if (had && !replace) return fail("the name is taken there");
  // Because of lstat() a link at either end is not a regular file, so a link is neither replaced
  // nor used as a replacement.
  if (had && (!S_ISREG(old.st_mode) || !S_ISREG(source.st_mode)))
    return fail("only a file replaces a file");
  // A rename keeps the mode of the file that moves, so the new file first takes on the permissions
  // of the one it replaces.
  if (had) ::chmod(from.c_str(), old.st_mode & 07777);
  if (replace ? ::rename(from.c_str(), to.c_str()) == 0 : rename_new(from, to)) return true;
  if (errno != EXDEV) return fail(std::strerror(errno));

  // Another file system: a whole copy beside the target under a hidden
  // scratch name, renamed into place only once it is complete.
  std::string scratch = parent_of(to) + "/.orvandel-move-XXXXXX";
  std::error_code ec;
  if (S_ISDIR(source.st_mode)) {
    if (!::mkdtemp(scratch.data())) return fail(std::strerror(errno));
    // The target directory already exists, so the contents of the source are copied into it and
    // the scratch directory itself becomes the moved one.
    fs::copy(from, scratch, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  } else if (S_ISREG(source.st_mode)) {
    const int out = ::mkstemp(scratch.data());
    if (out < 0) return fail(std::strerror(errno));
    const bool copied = copy_file_to(from, out);
    // A zero errno would make ec read as success and let an incomplete copy take the target's
    // place, hence EIO.
    if (!copied) ec = std::error_code(errno ? errno : EIO, std::generic_category());
    ::fchmod(out, (had ? old.st_mode : source.st_mode) & 07777);
    ::close(out);
  } else {
    return fail("neither a file nor a directory");
  }
  if (ec || !(replace ? ::rename(scratch.c_str(), to.c_str()) == 0 : rename_new(scratch, to))) {
    // The text is taken before the clean-up, which overwrites ec and may change errno.
    const std::string text = ec ? ec.message() : std::strerror(errno);
    fs::remove_all(scratch, ec);
    return fail(text);
  }
  // The source goes only now that the copy stands complete under its final name.
  fs::remove_all(from, ec);
  return true;
}

// Names are compared exactly, case included. Sorting makes the order of moves and notes
// independent of the file system, and a directory that cannot be opened gives an empty list.
std::vector<std::string> entries_besides(const std::string& dir, const std::vector<std::string>& ours) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (std::find(ours.begin(), ours.end(), name) == ours.end()) found.push_back(name);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

// Suppose REPORT~1.TXT links to "/w/report long.txt", and the program renames it to REPORT.BAK and
// writes a new REPORT~1.TXT. The first pass finds REPORT.BAK by its target and renames the
// long-named file to /w/REPORT.BAK. The second pass finds the new file by its name and moves it to
// "/w/report long.txt", which is free by then. In the other order the new file would overwrite the
// old text, and the backup would end up with the new one.
std::vector<std::string> settle_links(const LinkDirectory& dir, const std::string& program) {
  std::vector<std::string> notes;
  std::vector<bool> seen(dir.links.size(), false);
  auto by_name = [&dir](const std::string& name) -> int {
    for (size_t i = 0; i < dir.links.size(); ++i)
      if (upper_ascii(dir.links[i].name) == upper_ascii(name)) return static_cast<int>(i);
    return -1;
  };
  // Links already accounted for are skipped, so two links to one target are matched to two
  // different entries.
  auto by_target = [&dir, &seen](const std::string& target) -> int {
    for (size_t i = 0; i < dir.links.size(); ++i)
      if (!seen[i] && dir.links[i].target == target) return static_cast<int>(i);
    return -1;
  };
  // Links first: a file renamed away (a backup) must go before a new file
  // of its old name replaces it.
  std::vector<std::string> made;
  // The names are collected before anything changes, so the moves and unlinks below cannot disturb
  // the listing.
  for (const std::string& name : entries_besides(dir.path, {})) {
    const std::string path = dir.path + "/" + name;
    if (!is_link(path)) {
      made.push_back(name);
      continue;
    }
    // Ours, as it was: whatever was written went through it.
    const std::string target = link_target(path);
    const int same = by_name(name);
    if (same >= 0 && dir.links[same].target == target) {
      seen[same] = true;
      ::unlink(path.c_str());
      continue;
    }
    // Ours under a new name: the program renamed the file.
    const int renamed = by_target(target);
    // A link that matches none of ours still open is treated like any other entry the program
    // made.
    if (renamed < 0) {
      made.push_back(name);
      continue;
    }
    // Marked even if the move fails, or the last loop would also report the file as deleted.
    seen[renamed] = true;
    std::string why;
    if (!move_entry(target, dir.real + "/" + name, false, &why))
      notes.push_back(program + " renamed " + dir.links[renamed].name + " to " + name + "; " + target +
                      " keeps its name (" + why + ").");
    ::unlink(path.c_str());
  }
  for (const std::string& name : made) {
    const std::string path = dir.path + "/" + name;
    const int same = by_name(name);
    std::string why;
    if (same >= 0) {
      // Saved by making the file anew under the name it was given: the
      // new file replaces the long-named one.
      seen[same] = true;
      // The target may have been renamed away in the first pass; the move then simply fills the
      // free name.
      const std::string& to = dir.links[same].target;
      if (!move_entry(path, to, true, &why))
        notes.push_back(program + " saved " + name + " anew, and it could not replace " + to + " (" + why +
                        "): the new file is kept as " + path + ".");
      continue;
    }
    const std::string to = dir.real + "/" + name;
    if (move_entry(path, to, false, &why))
      notes.push_back(program + " wrote " + name + " beside the files it was given: moved to " + to + ".");
    else
      notes.push_back(program + " wrote " + name + " beside the files it was given, and it cannot go to " + to +
                      " (" + why + "): kept as " + path + ".");
  }
  // A link still unmarked is gone from the directory. Removing a link leaves its target untouched,
  // so only a note is needed.
  for (size_t i = 0; i < dir.links.size(); ++i)
    if (!seen[i])
      notes.push_back(program + " deleted " + dir.links[i].name + " inside DOSBox; " + dir.links[i].target +
                      " is kept.");
  ::rmdir(dir.path.c_str());  // only when nothing of the program's is left
  return notes;
}

}  // namespace host
