// The drive map, current drive and directories, critical errors, disk free.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/dos/internal.h"
#include "host/dos/scratch.h"
#include "host/places.h"

namespace host {
namespace {

// A handler that answers "retry" for ever would hang the machine.
constexpr int kMaxRetries = 100;

// Works on the text alone: links are not followed and the directory need not exist. With base
// "/srv", "games/../work/" becomes "/srv/work".
std::string normal_host_dir(const std::string& dir, const std::string& base) {
  std::filesystem::path p(dir);
  if (p.is_relative()) p = std::filesystem::path(base.empty() ? "/" : base) / p;
  std::string s = p.lexically_normal().string();
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;  // "" is the host root
}

// The host path through its links (as far as it exists), normalised.
std::string canonical_host(const std::string& path) {
  std::error_code ec;
  // Links must be resolved before paths are compared, or one directory could appear under two
  // names. If that fails, the path is only tidied as text.
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  std::string s = (ec ? std::filesystem::path(path).lexically_normal() : p).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The same for an entry itself: its directory through links, its own name
// as it stands (a link that is removed or replaced is not followed).
std::string canonical_entry(const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  if (!p.has_filename() || p.filename() == "." || p.filename() == "..") return canonical_host(path);
  return join_host(canonical_host(p.parent_path().string()), p.filename().string());
}

// Both paths must be in canonical form. The character after the prefix has to be a slash, so
// "/data2" is not within "/data"; the root "/" needs its own case because it already ends in that
// slash.
bool path_within(const std::string& inner, const std::string& outer) {
  if (outer == "/") return !inner.empty() && inner[0] == '/';
  return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// Where the default C: may write: the user's home, the runtime directory
// and the temporary directory, each through its links. The root itself is
// never one (a HOME of "/" would open the whole system).
std::vector<std::string> default_writable_places(const Options& options) {
  std::vector<std::string> places;
  const char* tmp = std::getenv("TMPDIR");
  for (const std::string& dir : {home_directory(), options.host_cwd,
                                 std::string(tmp && tmp[0] == '/' ? tmp : "/tmp")}) {
    if (dir.empty() || dir[0] != '/') continue;
    const std::string c = canonical_host(dir);
    if (c != "/" && std::find(places.begin(), places.end(), c) == places.end()) places.push_back(c);
  }
  return places;
}

}  // namespace

DosKernel::Change DosKernel::change_verdict(const std::string& host_path, Through through) const {
  const std::string p = through == Through::kEntry ? canonical_entry(host_path) : canonical_host(host_path);
  for (const std::string& root : read_only_roots_)
    if (path_within(p, root)) return Change::kReadOnlyDrive;
  for (const std::string& root : writable_roots_)
    if (path_within(p, root)) return Change::kAllowed;
  if (default_root_.empty() || !path_within(p, default_root_)) return Change::kOffMap;
  for (const std::string& place : default_writable_)
    if (path_within(p, place)) return Change::kAllowed;
  return Change::kReadOnlyArea;
}

bool DosKernel::is_read_only_host(const std::string& host_path) const {
  const Change c = change_verdict(host_path);
  return c == Change::kReadOnlyDrive || c == Change::kReadOnlyArea;
}

bool DosKernel::drive_reaches_read_only(uint8_t drive) const {
  if (drive >= 26 || !drives_[drive].mapped) return false;
  if (drives_[drive].read_only || drives_[drive].default_map) return true;
  const std::string root = canonical_host(root_path(drive));
  for (const std::string& ro : read_only_roots_)
    if (path_within(ro, root)) return true;
  return false;
}

DosKernel::DosKernel(const Options& options, CriticalErrorHandler critical_error)
    : critical_error_(std::move(critical_error)),
      names_(std::make_unique<NameCache>()),
      scratch_(std::make_unique<ScratchFiles>()) {
  map_drives(options);
  trash_allowed_ = options.trash;
  path_env_ = options.path ? *options.path : startup_dos_directory_;
  comspec_env_ = startup_dos_directory_;
  if (!comspec_env_.empty() && comspec_env_.back() != '\\') comspec_env_ += '\\';
  comspec_env_ += "COMMAND.COM";
}

DosKernel::~DosKernel() {
  // Streams still open are closed as DOS closes them at the end of a
  // program: what was written well is kept.
  for (DosFile* f : files_) {
    close_file(f);
    leave_slots(f);
    delete f;
  }
}

void DosKernel::map_drives(const Options& options) {
  std::string base = options.host_cwd;
  for (const DriveOption& o : options.drives) {
    int letter = std::toupper(static_cast<unsigned char>(o.letter)) - 'A';
    if (letter < 0 || letter >= 26) continue;
    Drive& d = drives_[letter];
    d.mapped = true;
    d.host_root = normal_host_dir(o.host_dir, base);
    d.read_only = o.read_only;
    d.default_map = o.default_map && !o.read_only;  // a companion's copy of the default C:
    if (d.default_map) default_writable_ = o.writable;
  }
  if (!drives_[2].mapped) {
    // C: = the host root, a window onto the whole system: read-only except
    // where the user's own files and the run's are.
    Drive& c = drives_[2];
    c.mapped = c.default_map = true;
    c.host_root = options.default_c_root.empty() ? "" : normal_host_dir(options.default_c_root, base);
    default_writable_ = default_writable_places(options);
  }

  current_drive_ = 2;
  if (options.host_cwd.empty()) {
    startup_dos_directory_ = "C:\\";
    settle_map();
    return;
  }
  std::string cwd = dos_path(options.host_cwd);
  if (cwd.size() > 3 + kMaxDirectory) {
    // Too deep for a DOS current directory: the working directory becomes
    // the root of the first free drive letter, so the shell still starts
    // where its files are.
    for (int letter = 3; letter < 26; ++letter) {
      if (drives_[letter].mapped) continue;
      drives_[letter].mapped = true;
      drives_[letter].host_root = normal_host_dir(options.host_cwd, "/");
      std::fprintf(stderr, "orvandel: %s is too deep for DOS; it is drive %c: here\n", cwd.c_str(),
                   'A' + letter);
      cwd = std::string(1, static_cast<char>('A' + letter)) + ":\\";
      break;
    }
  }
  if (cwd.size() >= 3 && cwd.size() <= 3 + kMaxDirectory &&
      set_current_host_directory(options.host_cwd, cwd[0] - 'A')) {
    cwd = cwd.substr(0, 3) + drives_[current_drive_].directory;
  } else {
    cwd = "C:\\";
  }
  startup_dos_directory_ = cwd;
  settle_map();
}

void DosKernel::settle_map() {
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[i];
    if (!d.mapped) continue;
    const std::string root = canonical_host(root_path(static_cast<uint8_t>(i)));
    if (d.read_only) read_only_roots_.push_back(root);
    else if (d.default_map) default_root_ = root;
    else writable_roots_.push_back(root);
  }
  for (std::string& place : default_writable_) place = canonical_host(place);
}

// An empty host_root stands for the host's root directory; file system calls need it spelled "/".
// The drive must be below 26.
std::string DosKernel::root_path(uint8_t drive) const {
  return drives_[drive].host_root.empty() ? "/" : drives_[drive].host_root;
}

// A count, not an index: with F: (index 5) as the highest mapped drive the answer is 6, and it is
// at least 5.
uint8_t DosKernel::drive_count() const {
  int last = 4;  // LASTDRIVE=E, as DOS has it by default
  for (int i = 0; i < 26; ++i)
    if (drives_[i].mapped) last = std::max(last, i);
  return static_cast<uint8_t>(last + 1);
}

// Asks the critical error handler what to do. Returns 0 with *retry set when the caller should try
// again, otherwise the DOS error to report.
uint16_t DosKernel::raise(uint8_t drive, uint8_t code, Access access, uint8_t area, bool* retry) {
  *retry = false;
  // Bit 0 of AH marks a write and the area sits above it; AL is the drive. A write to C: with area
  // 2 passes 0x0502. Without a handler the answer is 3, fail.
  uint16_t ah = static_cast<uint16_t>((access == Access::kWrite ? 1 : 0) | (area << 1));
  uint8_t answer = critical_error_ ? critical_error_(static_cast<uint16_t>(ah << 8 | drive), code) : 3;
  switch (answer) {
    case 1:
      *retry = true;
      return 0;
    case 0:  // ignore: the call fails with its natural error
      return code == 0x00 ? DOSERR_WRITE_PROTECT : DOSERR_NOT_READY;
    default:  // fail, and abort, which a host cannot do to its shell
      return DOSERR_FAIL;
  }
}

uint16_t DosKernel::ensure_ready(uint8_t drive, Access access) {
  // A: and B: are accepted even when unmapped and then act like a drive with no disk in it,
  // raising a critical error. Other unmapped letters are simply invalid.
  if (drive >= 26 || (!drives_[drive].mapped && drive >= 2)) return DOSERR_INVALID_DRIVE;
  for (int attempt = 0;; ++attempt) {
    struct stat st;
    if (drives_[drive].mapped && ::stat(root_path(drive).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return 0;
    bool retry = false;
    uint16_t error = raise(drive, 0x02, access, kAreaRoot, &retry);
    // When the retries run out, raise has returned 0 for "retry", so an error is put in its place;
    // 0 would tell the caller that the drive is ready.
    if (!retry || attempt >= kMaxRetries) return error ? error : uint16_t(DOSERR_NOT_READY);
  }
}

uint16_t DosKernel::ensure_writable(uint8_t drive, const std::string& host_dir, uint8_t area,
                                   const std::string& target, Through through) {
  const Change in_dir = host_dir.empty() ? Change::kAllowed : change_verdict(host_dir);
  const Change of_target = target.empty() ? Change::kAllowed : change_verdict(target, through);
  // A link that leads off the drive map is no drive's to change: refused
  // outright, as DOS refuses what it cannot reach.
  if (in_dir == Change::kOffMap || of_target == Change::kOffMap) return DOSERR_ACCESS_DENIED;
  // The file system of the place changed, not of the drive's root: below a
  // read-only root the home may be a writable mount of its own.
  const std::string& place = !host_dir.empty() ? host_dir : !target.empty() ? target : root_path(drive);
  for (int attempt = 0;; ++attempt) {
    struct statvfs vfs;
    bool protect = drives_[drive].read_only || in_dir != Change::kAllowed || of_target != Change::kAllowed ||
                   (::statvfs(place.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) ||
                   (!host_dir.empty() && ::access(host_dir.c_str(), W_OK) != 0);
    if (!protect) return 0;
    bool retry = false;
    uint16_t error = raise(drive, 0x00, Access::kWrite, area, &retry);
    if (!retry || attempt >= kMaxRetries) return error ? error : uint16_t(DOSERR_WRITE_PROTECT);
  }
}

// An invalid drive leaves the current one in place and gives no error; the caller can tell only by
// asking for the current drive.
uint8_t DosKernel::select_drive(uint8_t drive) {
  if (drive < 26 && (drives_[drive].mapped || drive < 2)) current_drive_ = drive;
  return drive_count();
}

uint16_t DosKernel::get_directory(uint8_t drive, char buffer[64]) {
  // Here 0 means the current drive and 1 means A:, while drives_ is indexed from A: = 0.
  uint8_t d = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
  if (d >= 26 || (!drives_[d].mapped && d >= 2)) return fail(DOSERR_INVALID_DRIVE);
  const std::string& dir = drives_[d].directory;
  size_t n = std::min(dir.size(), kMaxDirectory);
  std::memcpy(buffer, dir.data(), n);
  buffer[n] = '\0';
  return 0;
}

uint16_t DosKernel::change_directory(const char* path) {
  ResolvedPath r;
  uint16_t error = resolve(path, Want::kExisting, &r);
  // A "fail" answer from the critical error handler is passed on as it is; other errors become
  // "path not found".
  if (error == DOSERR_FAIL) return fail(error);
  if (error || !r.is_dir) return fail(DOSERR_PATH_NOT_FOUND);
  std::string dir = r.dos_full();
  if (dir.size() > kMaxDirectory) return fail(DOSERR_PATH_NOT_FOUND);
  Drive& d = drives_[r.drive];
  d.directory = dir;
  d.directory_hosts = r.host_components;
  // The last part is cut from the host path to keep its host spelling. directory and
  // directory_hosts must describe the same place, since current_host_directory builds its path
  // from the second.
  if (!r.last.empty()) d.directory_hosts.push_back(r.host.substr(r.host.rfind('/') + 1));
  return 0;
}

// Fits sizes into 16-bit figures by doubling the cluster until the count fits. 1 GiB is 2097152
// sectors, so clusters grow to 64 sectors and the total is 32768; 256 MiB free is then 8192
// clusters. Past the largest cluster size the total stays at 0xFFFF.
DiskFree disk_figures(uint64_t total_bytes, uint64_t free_bytes) {
  const uint64_t sector = 512;
  uint64_t per_cluster = 1;
  while (total_bytes / (sector * per_cluster) > 0xFFFF && per_cluster < 0x8000) per_cluster *= 2;
  uint64_t cluster = sector * per_cluster;
  uint64_t total = std::min<uint64_t>(total_bytes / cluster, 0xFFFF);
  uint64_t avail = std::min<uint64_t>(free_bytes / cluster, total);
  DiskFree f;
  f.ax = static_cast<uint16_t>(per_cluster);
  f.bx = static_cast<uint16_t>(avail);
  f.cx = static_cast<uint16_t>(sector);
  f.dx = static_cast<uint16_t>(total);
  return f;
}

DiskFree DosKernel::disk_free(uint8_t drive) {
  // 0xFFFF in AX marks failure; a real answer has at most 0x8000 sectors per cluster there.
  DiskFree invalid{0xFFFF, 0, 0, 0};
  uint8_t d = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
  if (drive > 26 || ensure_ready(d, Access::kRead) != 0) return invalid;
  struct statvfs vfs;
  if (::statvfs(root_path(d).c_str(), &vfs) != 0) return invalid;
  return disk_figures(uint64_t(vfs.f_blocks) * vfs.f_frsize, uint64_t(vfs.f_bavail) * vfs.f_frsize);
}

// Serves only A: and B:, and fails without raising a critical error when the directory is not
// there. The buffer must hold 512 bytes; with no DISK.IMG the sector is all zeros and the read
// still succeeds.
bool DosKernel::read_sector(uint8_t drive, void* buffer) {
  if (drive >= 2 || !drives_[drive].mapped) return false;
  struct stat st;
  std::string root = root_path(drive);
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::memset(buffer, 0, 512);
  if (auto table = names_->table(root)) {
    if (const NamedEntry* image = table->find("DISK.IMG"); image && !image->is_dir) {
      if (std::FILE* f = std::fopen(join_host(root, image->host_name).c_str(), "rb")) {
        size_t got = std::fread(buffer, 1, 512, f);
        (void)got;  // a short image reads as zeros past its end
        std::fclose(f);
      }
    }
  }
  return true;
}

}  // namespace host
