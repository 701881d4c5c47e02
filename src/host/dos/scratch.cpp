// Scratch files of whole-or-nothing writes, and the journal that lets the
// next start remove those a killed run left behind.
#include "host/dos/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/places.h"

namespace host {
namespace {

constexpr std::string_view kScratchPrefix = ".orvandel-save-";
constexpr std::string_view kJournalPrefix = "unfinished-";
constexpr int kMaxNameTries = 100;
constexpr size_t kMaxJournalBytes = 16u << 20;  // a journal is a few lines; more is not ours

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() + static_cast<size_t>(n) > kMaxJournalBytes) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// A journal whose process is gone (no lock on it): the scratch files it
// names are removed, then the journal. Only absolute paths whose last
// component has the scratch form, and only regular files, are touched.
void clean_journal(const std::string& journal) {
  const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its run is still going
    ::close(fd);
    return;
  }
  const std::string text = read_all(fd);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    const std::string path = text.substr(at, end - at);
    at = end + 1;
    const size_t slash = path.rfind('/');
    struct stat st;
    if (path.empty() || path[0] != '/' || !is_scratch_name(std::string_view(path).substr(slash + 1))) continue;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::unlink(journal.c_str());
  ::close(fd);
}

}  // namespace

bool is_scratch_name(std::string_view name) {
  if (name.substr(0, kScratchPrefix.size()) != kScratchPrefix) return false;
  name.remove_prefix(kScratchPrefix.size());
  const size_t dash = name.find('-');
  return dash != std::string_view::npos && all_digits(name.substr(0, dash)) && all_digits(name.substr(dash + 1));
}

std::string ScratchFiles::journal_directory() {
  const std::string state = xdg_directory("XDG_STATE_HOME", ".local/state");
  return state.empty() ? "" : state + "/orvandel";
}

ScratchFiles::ScratchFiles() {
  const std::string dir = journal_directory();
  if (dir.empty()) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> journals;
  while (dirent* e = ::readdir(d))
    if (std::string_view(e->d_name).substr(0, kJournalPrefix.size()) == kJournalPrefix)
      journals.push_back(dir + "/" + e->d_name);
  ::closedir(d);
  for (const std::string& journal : journals) clean_journal(journal);
}

ScratchFiles::~ScratchFiles() {
  if (journal_ < 0) return;
  // With every scratch file finished the journal names nothing left.
  if (open_ == 0) ::unlink(journal_path_.c_str());
  ::close(journal_);
}

void ScratchFiles::note(const std::string& path) {
  if (journal_ < 0) {
    const std::string dir = journal_directory();
    std::error_code ec;
    if (dir.empty()) return;
    std::filesystem::create_directories(dir, ec);
    std::string pattern = dir + "/" + std::string(kJournalPrefix) + "XXXXXX";
    journal_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (journal_ < 0) return;
    journal_path_ = pattern;
    ::flock(journal_, LOCK_EX);  // ours alone while we live
  }
  const std::string line = path + '\0';
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(journal_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // no room: the file is only not cleaned after a kill
    done += static_cast<size_t>(n);
  }
}

int ScratchFiles::create(const std::string& dir, bool readable, mode_t mode, std::string* path) {
  const std::string prefix = (dir == "/" ? std::string() : dir) + "/" + std::string(kScratchPrefix) +
                             std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    const std::string candidate = prefix + std::to_string(next_++);
    // Noted before it is made, so a kill at any moment after leaves it in
    // the journal. A name taken already is a left-over of a killed run of
    // the same process number: the next start may remove it too.
    note(candidate);
    const int fd = ::open(candidate.c_str(),
                          O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | (readable ? O_RDWR : O_WRONLY), mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    ++open_;
    *path = candidate;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void ScratchFiles::finished() {
  if (open_ > 0) --open_;
  if (open_ == 0 && journal_ >= 0 && ::ftruncate(journal_, 0) == 0) ::lseek(journal_, 0, SEEK_SET);
}

}  // namespace host
