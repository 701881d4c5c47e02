// Directory and file operations: 39h, 3Ah, 41h, 56h, 4300h.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/dos/internal.h"
#include "host/dos/trash.h"

namespace host {
namespace {

// The caller says what a missing entry means for its call: making a directory passes "path not
// found", deleting a file passes "file not found".
uint16_t dos_error_of(int host_errno, uint16_t not_found) {
  switch (host_errno) {
    case ENOENT: return not_found;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EBUSY: return DOSERR_CURRENT_DIRECTORY;
    case EXDEV: return DOSERR_NOT_SAME_DEVICE;
    case EROFS: return DOSERR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return DOSERR_TOO_MANY_FILES;
    case ENOMEM: return DOSERR_NO_MEMORY;
    default: return DOSERR_ACCESS_DENIED;  // EACCES, EPERM, EEXIST, ENOTEMPTY, EINVAL ...
  }
}

// Paths that only read map an unknown drive to "path not found", as DOS does.
uint16_t path_error(uint16_t error) {
  return error == DOSERR_INVALID_DRIVE ? uint16_t(DOSERR_PATH_NOT_FOUND) : error;
}

}  // namespace

// True for the drive's current directory itself and for each directory above it. The backslash
// test keeps "GAMES" from matching a current directory "GAMES2". The drive asked is that of the
// path, which need not be the current one.
bool DosKernel::holds_current_directory(const ResolvedPath& r) const {
  std::string dir = r.dos_full();
  const std::string& current = drives_[r.drive].directory;
  return current == dir || (current.size() > dir.size() && current.compare(0, dir.size(), dir) == 0 &&
                            current[dir.size()] == '\\');
}

uint8_t DosKernel::area_of(const ResolvedPath& r) { return r.components.empty() ? kAreaRoot : kAreaFile; }

uint16_t DosKernel::make_directory(const char* path) {
  ResolvedPath r;
  if (uint16_t error = resolve(path, Want::kParent, &r)) return fail(path_error(error));
  // A last name that was typed but gave no DOS name is "path not found"; no last name at all is
  // "access denied".
  if (r.last.empty()) return fail(r.last_raw.empty() ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND);
  if (r.exists) return fail(DOSERR_ACCESS_DENIED);
  // Counts the parent, a separator and the new name, so no directory is made whose path would be
  // too long to become current.
  if (r.dos_directory().size() + 1 + r.last.size() > kMaxDirectory) return fail(DOSERR_PATH_NOT_FOUND);
  if (uint16_t error = ensure_writable(r.drive, r.host_parent, area_of(r))) return fail(error);
  if (::mkdir(r.host.c_str(), 0777) != 0) return fail(dos_error_of(errno, DOSERR_PATH_NOT_FOUND));
  // Reached only once the host has made the directory, so a failed call records no name.
  name_created(r);
  return 0;
}

uint16_t DosKernel::remove_directory(const char* path) {
  ResolvedPath r;
  // Every failure to resolve is reported as "path not found", except DOSERR_FAIL, which is passed
  // on unchanged.
  if (uint16_t error = resolve(path, Want::kExisting, &r))
    return fail(error == DOSERR_FAIL ? error : uint16_t(DOSERR_PATH_NOT_FOUND));
  if (r.last.empty()) return fail(DOSERR_ACCESS_DENIED);  // a root
  if (!r.is_dir) return fail(DOSERR_PATH_NOT_FOUND);
  if (holds_current_directory(r)) return fail(DOSERR_CURRENT_DIRECTORY);
  if (uint16_t error = ensure_writable(r.drive, r.host_parent, area_of(r), r.host)) return fail(error);
  // Whether the directory is empty is left to the host: rmdir refuses a full one, and its
  // ENOTEMPTY becomes "access denied".
  if (::rmdir(r.host.c_str()) != 0) return fail(dos_error_of(errno, DOSERR_PATH_NOT_FOUND));
  // The parent's table lists the removed name, and the directory's own would describe entries of a
  // path that may later be made anew.
  names_->invalidate(r.host_parent);
  names_->invalidate(r.host);
  return 0;
}

uint16_t DosKernel::delete_file(const char* path) {
  ResolvedPath r;
  if (uint16_t error = resolve(path, Want::kExisting, &r)) return fail(path_error(error));
  if (r.is_dir || r.last.empty()) return fail(DOSERR_ACCESS_DENIED);
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail(DOSERR_FILE_NOT_FOUND);
  // The host's unlink asks for write permission on the directory, not on the file, so a read-only
  // file has to be refused here. The empty name only leaves out the hidden bit, which is not
  // tested.
  if (host_attributes(r.host, "", st) & ATTR_READ_ONLY) return fail(DOSERR_ACCESS_DENIED);
  if (uint16_t error = ensure_writable(r.drive, r.host_parent, area_of(r))) return fail(error);
  // The trash is tried only when user_deletes_ is set; any outcome but kTrashed falls through to a
  // real unlink.
  const bool trashed = user_deletes_ && move_to_trash(r.host) == TrashOutcome::kTrashed;
  if (!trashed && ::unlink(r.host.c_str()) != 0) return fail(dos_error_of(errno, DOSERR_FILE_NOT_FOUND));
  names_->invalidate(r.host_parent);
  return 0;
}

// Renames or moves within one DOS drive. The refusals come before the host call, above all that of
// an existing target, because the host's rename would silently replace a file there.
uint16_t DosKernel::rename(const char* from, const char* to) {
  ResolvedPath a, b;
  if (uint16_t error = resolve(from, Want::kExisting, &a)) return fail(path_error(error));
  if (uint16_t error = resolve(to, Want::kParent, &b)) return fail(path_error(error));
  if (a.drive != b.drive) return fail(DOSERR_NOT_SAME_DEVICE);
  if (a.last.empty()) return fail(DOSERR_ACCESS_DENIED);  // a root
  if (a.is_dir && holds_current_directory(a)) return fail(DOSERR_CURRENT_DIRECTORY);
  if (b.last.empty()) return fail(b.last_raw.empty() ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND);
  // An existing name, the entry's own in other letters too, is refused as
  // DOS refuses it.
  if (b.exists) return fail(DOSERR_ACCESS_DENIED);
  if (a.is_dir && b.dos_directory().size() + 1 + b.last.size() > kMaxDirectory)
    return fail(DOSERR_PATH_NOT_FOUND);
  if (uint16_t error = ensure_writable(a.drive, a.host_parent, area_of(a), a.host)) return fail(error);
  // The target's parent is asked about only when it differs from the source's, which has just been
  // made ready.
  if (b.host_parent != a.host_parent)
    if (uint16_t error = ensure_writable(b.drive, b.host_parent, area_of(b))) return fail(error);
  // One DOS drive may span several host file systems; the host then answers EXDEV, which becomes
  // "not same device".
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return fail(dos_error_of(errno, DOSERR_FILE_NOT_FOUND));
  names_->invalidate(a.host_parent);
  name_created(b);
  return 0;
}

uint16_t DosKernel::get_attributes(const char* path, uint16_t* attributes) {
  ResolvedPath r;
  if (uint16_t error = resolve(path, Want::kExisting, &r)) return fail(path_error(error));
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail(DOSERR_FILE_NOT_FOUND);
  std::string name = r.host.substr(r.host.rfind('/') + 1);
  // A root reports the directory bit alone, whatever its host folder's name or permissions would
  // add.
  uint8_t a = r.last.empty() ? uint8_t(ATTR_DIRECTORY) : host_attributes(r.host, name, st);
  if (attributes) *attributes = a;
  return 0;
}

bool DosKernel::same_file(const char* a, const char* b) {
  // A question, not an access: a drive that is not ready raises no critical
  // error here (the access that follows will).
  struct Quiet {
    CriticalErrorHandler& slot;
    CriticalErrorHandler saved;
    // The handler is moved out before the slot is cleared, and the clearing is explicit because a
    // moved-from object need not be empty.
    explicit Quiet(CriticalErrorHandler& s) : slot(s), saved(std::move(s)) { slot = nullptr; }
    // Puts the handler back on each way out, the early returns included.
    ~Quiet() { slot = std::move(saved); }
  } quiet(critical_error_);
  ResolvedPath x, y;
  struct stat sx, sy;
  if (resolve(a, Want::kExisting, &x) || resolve(b, Want::kExisting, &y)) return false;
  if (::stat(x.host.c_str(), &sx) != 0 || ::stat(y.host.c_str(), &sy) != 0) return false;
  // An inode number is unique only within its device, so both must agree. Two names linked to one
  // host file count as the same file.
  return sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

std::optional<std::string> DosKernel::host_path(const char* dos_path, uint16_t* error, bool must_exist) {
  ResolvedPath r;
  uint16_t e = resolve(dos_path, must_exist ? Want::kExisting : Want::kParent, &r);
  // A target that need not exist must still have a usable last name; a path with no last name at
  // all, such as a root, passes.
  if (!e && !must_exist && r.last.empty() && !r.last_raw.empty()) e = DOSERR_PATH_NOT_FOUND;
  // Written on success too, as 0, whereas last_error_ changes here only on failure.
  if (error) *error = e;
  if (e) {
    last_error_ = e;
    return std::nullopt;
  }
  return r.host;
}

}  // namespace host
