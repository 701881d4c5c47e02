/*
 * Loads whole files as byte strings, saves them through a temporary file and a rename, and looks
 * up directory entries by name without regard to case. Each save first builds a fresh kernel from
 * the environment to ask whether the target may be written; reading and lookup make no such check.
 */
#include "files.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos_env.h"

namespace companion {

std::optional<std::string> read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

namespace {

// The host's write protection is named the way a read-only drive is.
std::string why(int error) { return error == EROFS ? "Write protect error" : std::strerror(error); }

}  // namespace

std::string write_file_atomically(const std::string& path, const std::string& content) {
  // The drive map of the run decides, not only the host's permissions.
  if (std::string refusal = write_refusal(*kernel_from_environment(), path); !refusal.empty()) return refusal;
  const std::string temp = path + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return "Cannot write " + path + ": " + why(errno);
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // The data is forced to disk before the rename, so the final name can't come to point at content
  // that was never stored.
  const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  // Kept now, because fclose and remove may overwrite errno.
  const int saved_errno = errno;
  if (std::fclose(f) != 0 || !written || !flushed) {
    std::remove(temp.c_str());
    return "Cannot write " + path + ": " + why(saved_errno ? saved_errno : EIO);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = why(errno);
    std::remove(temp.c_str());
    return "Cannot replace " + path + ": " + reason;
  }
  return "";
}

std::string find_case_insensitive(const std::string& dir, const std::string& name) {
  std::error_code ec;
  // An unreadable directory sets `ec` and gives no entries, so the result is then simply
  // `dir/name`. With several matches the first one met wins, in no defined order.
  for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
    const std::string entry_name = entry.path().filename().string();
    if (::strcasecmp(entry_name.c_str(), name.c_str()) == 0)
      return (std::filesystem::path(dir) / entry_name).string();
  }
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace companion
