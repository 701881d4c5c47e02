// Moving entries into the user's Trash (see trash.h).
#include "host/dos/trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "host/places.h"

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameTries = 1000;
// files/NAME and info/NAME.trashinfo must both fit a file name.
constexpr size_t kMaxTrashName = 200;

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool within(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// Which mount a path lies on (the link itself, not what it names): the
// mount id where the kernel tells it, so a bind mount counts as a mount of
// its own (a rename across one fails); else the device.
std::optional<uint64_t> mount_of(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0) return std::nullopt;
  if (sx.stx_mask & STATX_MNT_ID) return sx.stx_mnt_id;
  return (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// The nearest existing directory at or above `path`.
std::string existing_ancestor(std::string path) {
  struct stat st;
  while (path != "/" && ::lstat(path.c_str(), &st) != 0) path = parent_of(path);
  return path;
}

// The top directory of the mount that holds `dir` (canonical).
std::string top_directory(const std::string& dir, uint64_t mount) {
  std::string top = dir;
  while (top != "/") {
    const std::string up = parent_of(top);
    if (mount_of(up) != mount) break;
    top = up;
  }
  return top;
}

// A directory of ours to keep trash in: made (0700) when missing; an
// existing one must be a real directory owned by us.
bool own_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool ready_trash(const std::string& trash) {
  return own_directory(trash) && own_directory(trash + "/files") && own_directory(trash + "/info");
}

std::string home_trash() {
  const std::string data = xdg_directory("XDG_DATA_HOME", ".local/share");
  return data.empty() || data == "/" ? "" : data + "/Trash";
}

// The trash for an entry in `dir` (canonical) and whether its Path is
// written relative to `*top` (a top directory's trash) or absolute.
std::string choose_trash(const std::string& dir, std::string* top) {
  const std::optional<uint64_t> mount = mount_of(dir);
  if (!mount) return "";
  const std::string home = home_trash();
  if (!home.empty() && mount_of(existing_ancestor(home)) == mount) {
    std::error_code ec;
    fs::create_directories(parent_of(home), ec);
    top->clear();
    return ready_trash(home) ? home : "";
  }
  *top = top_directory(dir, *mount);
  const std::string uid = std::to_string(::geteuid());
  // An administrator's $topdir/.Trash: a real directory with the sticky
  // bit, in which each user has a directory of their own.
  const std::string shared = join(*top, ".Trash");
  struct stat st;
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      ready_trash(shared + "/" + uid))
    return shared + "/" + uid;
  const std::string own = join(*top, ".Trash-" + uid);
  return ready_trash(own) ? own : "";
}

std::string deletion_date() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name in files/ for the n-th try: "notes.txt", "notes.2.txt", ...
std::string trash_name(const std::string& name, int n) {
  std::string base = name.size() > kMaxTrashName ? name.substr(0, kMaxTrashName) : name;
  while (base.size() < name.size() && !base.empty() && (static_cast<unsigned char>(name[base.size()]) & 0xC0) == 0x80)
    base.pop_back();  // never half a UTF-8 character
  if (n == 1) return base;
  const size_t dot = base.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  return has_ext ? base.substr(0, dot) + "." + std::to_string(n) + base.substr(dot)
                 : base + "." + std::to_string(n);
}

bool write_all(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: the name was free a moment ago.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// The bytes a directory's files hold, links not followed.
uint64_t tree_size(const std::string& dir) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    struct stat st;
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
  }
  return total;
}

// Adds a trashed directory to the trash's directorysizes cache ("SIZE MTIME
// NAME" a line, NAME escaped), replaced whole through a rename.
void note_directory_size(const std::string& trash, const std::string& name, const std::string& info) {
  struct stat st;
  if (::stat(info.c_str(), &st) != 0) return;
  std::string text;
  if (FILE* old = std::fopen((trash + "/directorysizes").c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, old)) > 0;) text.append(buffer, n);
    std::fclose(old);
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += std::to_string(tree_size(join(trash + "/files", name))) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
          trash_path_escape(name) + "\n";
  std::string temp = trash + "/directorysizes.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = write_all(fd, text);
  ::close(fd);
  if (!written || ::rename(temp.c_str(), (trash + "/directorysizes").c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

std::string trash_path_escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::strchr("-_.!~*'()/", c) != nullptr;
    if (plain && c != 0) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string trash_directory_for(const std::string& host_path) {
  std::error_code ec;
  const fs::path p = fs::absolute(host_path, ec).lexically_normal();
  const std::string dir = fs::weakly_canonical(p.parent_path(), ec).string();
  std::string top;
  return ec ? "" : choose_trash(dir, &top);
}

TrashOutcome move_to_trash(const std::string& host_path) {
  std::error_code ec;
  const fs::path p = fs::absolute(host_path, ec).lexically_normal();
  if (ec || !p.has_filename()) return TrashOutcome::kNoTrash;
  const std::string dir = fs::weakly_canonical(p.parent_path(), ec).string();
  const std::string name = p.filename().string();
  struct stat st;
  if (ec || name == "." || name == ".." || ::lstat(host_path.c_str(), &st) != 0) return TrashOutcome::kNoTrash;
  const std::string original = join(dir, name);
  std::string top;
  const std::string trash = choose_trash(dir, &top);
  // What lies in a Trash (or is one) is deleted from it, not trashed again.
  if (trash.empty() || within(trash, original) || within(original, trash)) return TrashOutcome::kNoTrash;

  const std::string path_value =
      trash_path_escape(top.empty() ? original : original.substr(top == "/" ? 1 : top.size() + 1));
  const std::string info_text = "[Trash Info]\nPath=" + path_value + "\nDeletionDate=" + deletion_date() + "\n";
  for (int n = 1; n <= kMaxNameTries; ++n) {
    const std::string stored = trash_name(name, n);
    const std::string info = trash + "/info/" + stored + ".trashinfo";
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return TrashOutcome::kNoTrash;
    const bool written = write_all(fd, info_text);
    if (::close(fd) != 0 || !written) {
      ::unlink(info.c_str());
      return TrashOutcome::kNoTrash;
    }
    if (rename_no_replace(original, trash + "/files/" + stored)) {
      if (S_ISDIR(st.st_mode)) note_directory_size(trash, stored, info);
      return TrashOutcome::kTrashed;
    }
    const int error = errno;
    ::unlink(info.c_str());
    if (error != EEXIST) {  // a name in files/ without its info: try the next
      errno = error;
      return TrashOutcome::kNoTrash;
    }
  }
  return TrashOutcome::kNoTrash;
}

}  // namespace host
