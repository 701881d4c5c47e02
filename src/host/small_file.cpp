/*
 * Opens the path once, judges the open descriptor, then reads it in chunks up to the limit; a
 * failure at any step leaves a message and no text.
 */
#include "host/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

bool is_dev_null(const struct stat& st) {
  struct stat null {};
  // Device numbers are compared, not paths, so a link or another node for the same device matches
  // too.
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

}  // namespace

SmallFile read_small_file(const std::string& path, size_t max_bytes, const char* what,
                          DevNull dev_null) {
  SmallFile out;
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.error = "cannot read " + path + ": " + std::strerror(errno);
    return out;
  }
  struct stat st {};
  const std::string too_big = path + ": too big for " + what;
  if (::fstat(fd, &st) != 0) {
    out.error = "cannot read " + path + ": " + std::strerror(errno);
  } else if (dev_null == DevNull::kEmpty && is_dev_null(st)) {
    // Read as nothing at all, without a read.
  } else if (!S_ISREG(st.st_mode)) {
    out.error = path + ": not a regular file (" + kind_of(st.st_mode) + ")";
  } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    out.error = too_big;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) out.error = "cannot read " + path + ": " + std::strerror(errno);
      if (n <= 0) break;
      out.text.append(buffer, static_cast<size_t>(n));
      // The file may grow while it is read.
      if (out.text.size() > max_bytes) {
        // The check follows the append, so the text can pass the limit by at most one buffer: with
        // a limit of 100000, two full reads give 131072 and stop here.
        out.error = too_big;
        break;
      }
    }
  }
  ::close(fd);
  // An error after some chunks drops them, so a caller never gets part of a file.
  if (!out.error.empty()) out.text.clear();
  return out;
}

}  // namespace host
