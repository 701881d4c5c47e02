#include "host/exec/dos_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/dos/kernel.h"
#include "host/dos/names.h"
#include "host/exec/runner.h"
#include "host/places.h"
#include "platform/dos.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatch = "ORVRUN.BAT";
constexpr const char* kPreset = "ORVSET.COM";
constexpr const char* kCodeFile = "ORVRC.TXT";
constexpr const char* kHeadlessConfig = "HEADLESS.CFG";
constexpr const char* kLog = "ENGINE.LOG";

// mov ax, 4CFFh; int 21h: ends with return code 255.
constexpr unsigned char kPresetCode[] = {0xB8, 0xFF, 0x4C, 0xCD, 0x21};

constexpr const char* kDefaultConfig =
    "# DOSBox settings for the DOS programs that Orvandel starts. This file is\n"
    "# yours to edit; Orvandel writes it only when it is missing. Orvandel\n"
    "# mounts the drives and starts the program itself: keep [autoexec] for\n"
    "# commands of your own that should run first (a keyboard layout, say).\n"
    "\n"
    "[sdl]\n"
    "fullscreen=false\n"
    "# Sharp pixels: OpenGL without bilinear filtering, at twice the size.\n"
    "output=openglnb\n"
    "windowresolution=1280x960\n"
    "# The mouse is captured on a click; Ctrl+F10 lets it go.\n"
    "autolock=true\n"
    "sensitivity=100\n"
    "\n"
    "[render]\n"
    "# 4:3, as on a PC monitor.\n"
    "aspect=true\n"
    "scaler=normal2x\n"
    "\n"
    "[cpu]\n"
    "core=auto\n"
    "cputype=auto\n"
    "# As fast as a real-mode program expects; protected-mode programs get\n"
    "# all the host can give.\n"
    "cycles=auto\n"
    "\n"
    "[dos]\n"
    "xms=true\n"
    "ems=true\n"
    "umb=true\n"
    "\n"
    "[autoexec]\n";

constexpr const char* kHeadlessSettings =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[speaker]\n"
    "pcspeaker=false\n";

bool ends_with_com(const std::string& name) {
  std::string upper = upper_ascii(name);
  return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".COM") == 0;
}

// Characters the engine's command line and shell take as they are.
bool plain_host_path(const std::string& path) {
  for (char c : path)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._-", c)) return false;
  return !path.empty();
}

std::string normal(const std::string& host) {
  std::string s = fs::path(host).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The components of `host` below `root`; false when it is not below it.
bool components_below(const std::string& root, const std::string& host,
                      std::vector<std::string>* out) {
  std::string rest;
  if (root == "/") {
    rest = host.substr(1);
  } else if (host == root) {
    rest.clear();
  } else if (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
             host[root.size()] == '/') {
    rest = host.substr(root.size() + 1);
  } else {
    return false;
  }
  out->clear();
  std::stringstream parts(rest);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty()) out->push_back(part);
  return true;
}

// True when the engine names the host entry `name` of `parent` as we do:
// a valid 8.3 name that no other entry there shares up to case. Anything
// else has one of our aliases, which the engine's own need not match.
bool same_name_in_engine(const std::string& parent, const std::string& name) {
  if (!is_valid_83(name)) return false;
  const std::string upper = upper_ascii(name);
  DIR* dir = ::opendir(parent.empty() ? "/" : parent.c_str());
  if (!dir) return true;
  bool shared = false;
  while (dirent* e = ::readdir(dir))
    if (name != e->d_name && upper_ascii(e->d_name) == upper) shared = true;
  ::closedir(dir);
  return !shared;
}

std::string last_component(const std::string& dos_path) {
  size_t cut = dos_path.find_last_of("\\:");
  return cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

bool is_dos_program(const std::string& host_path, const std::string& dos_name) {
  unsigned char head[4] = {};
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? ::read(fd, head, sizeof head) : 0;
  ::close(fd);
  if (!regular) return false;
  if (got >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
    return true;
  if (!ends_with_com(dos_name) && !ends_with_com(host_path)) return false;
  const bool elf = got == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
  const bool script = got >= 2 && head[0] == '#' && head[1] == '!';
  return !elf && !script;
}

EngineSettings EngineSettings::from_environment() {
  EngineSettings s;
  if (const char* binary = std::getenv("ORVANDEL_DOS_ENGINE"); binary && *binary) s.binary = binary;
  if (const char* headless = std::getenv("ORVANDEL_HEADLESS")) s.headless = std::strcmp(headless, "1") == 0;
  if (const char* limit = std::getenv("ORVANDEL_ENGINE_LIMIT")) {
    // The same range as --dos-engine-limit; anything else means no limit.
    char* end = nullptr;
    const long seconds = std::strtol(limit, &end, 10);
    s.time_limit_seconds = end != limit && *end == '\0' && seconds >= 1 && seconds <= 86400
                               ? static_cast<int>(seconds) : 0;
  }
  return s;
}

std::vector<std::string> EngineSettings::environment() const {
  std::vector<std::string> env{"ORVANDEL_DOS_ENGINE=" + binary};
  if (headless) env.push_back("ORVANDEL_HEADLESS=1");
  if (time_limit_seconds > 0) env.push_back("ORVANDEL_ENGINE_LIMIT=" + std::to_string(time_limit_seconds));
  return env;
}

std::string engine_config_path() {
  // Never a shared directory such as /tmp: another user could plant a file
  // whose [autoexec] runs as us. No home, no configuration of ours.
  const std::string base = xdg_directory("XDG_CONFIG_HOME", ".config");
  return base.empty() ? "" : base + "/orvandel/dosbox.conf";
}

bool ensure_engine_config(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no home directory for dosbox.conf: DOSBox starts with its own settings";
    return false;
  }
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Written beside and renamed, so a half-written file never stands in for
  // the user's settings.
  const std::string temporary = path + ".new";
  if (!write_file(temporary, kDefaultConfig) || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<std::string> find_engine(const std::string& binary) {
  if (binary.empty()) return std::nullopt;
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (binary.find('/') != std::string::npos) {
    if (runnable(binary)) return binary;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + binary;
    if (runnable(candidate)) return candidate;
  }
  // Debian puts games in /usr/games, which a user's PATH may leave out.
  if (runnable("/usr/games/" + binary)) return "/usr/games/" + binary;
  return std::nullopt;
}

EngineChild::EngineChild(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
}

EngineChild::~EngineChild() {
  stop();
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool EngineChild::try_reap() {
  if (reaped_) return true;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) status_ = status;
  if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
  return reaped_;
}

void EngineChild::wait(int milliseconds) {
  if (reaped_) return;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    ::poll(&p, 1, milliseconds);
    return;
  }
  // Without process descriptors (an old kernel): a short sleep at a time.
  if (milliseconds < 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    reaped_ = true;
    return;
  }
  ::usleep(static_cast<useconds_t>(std::min(milliseconds, 20)) * 1000);
}

void EngineChild::stop() {
  if (try_reap()) return;
  ::kill(-pid_, SIGTERM);
  for (int i = 0; i < 50 && !try_reap(); ++i) ::usleep(10000);
  if (try_reap()) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
  reaped_ = true;
}

EngineRun::~EngineRun() {
  if (scratch_.empty()) return;
  std::error_code ec;
  fs::remove_all(scratch_, ec);  // removes the links, never what they point at
}

bool EngineRun::letter_used(char letter) const {
  bool used = letter == scratch_letter_;
  for (const Mount& m : mounts_) used = used || m.letter == letter;
  return used;
}

char EngineRun::free_letter() const {
  // From Y: down, past our drives; Z: is the engine's own.
  for (char letter = 'Y'; letter >= 'D'; --letter)
    if (!letter_used(letter)) return letter;
  return 0;
}

// DOSBox takes several CD-ROM drives only under letters in one run (C: to
// E:, say): a further one goes just after or before those there are.
bool EngineRun::cdrom_letter_fits(char letter) const {
  char low = 0, high = 0;
  for (const Mount& m : mounts_) {
    if (!m.read_only) continue;
    if (!low || m.letter < low) low = m.letter;
    if (!high || m.letter > high) high = m.letter;
  }
  return !low || letter == high + 1 || letter == low - 1;
}

char EngineRun::free_cdrom_letter() const {
  for (char letter = 'Y'; letter >= 'D'; --letter)
    if (!letter_used(letter) && cdrom_letter_fits(letter)) return letter;
  return 0;
}

std::string EngineRun::mount_new(const std::string& host) {
  const bool read_only = in_read_only(host) || reaches_read_only(host);
  char letter = read_only ? free_cdrom_letter() : free_letter();
  if (!letter) return "";
  mounts_.push_back({letter, host, read_only});
  return std::string(1, letter) + ":\\";
}

bool EngineRun::in_read_only(const std::string& host) const {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(host, ec).string();
  std::vector<std::string> parts;
  for (const std::string& root : read_only_roots_)
    if (components_below(root, path, &parts)) return true;
  return false;
}

bool EngineRun::reaches_read_only(const std::string& host) const {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(host, ec).string();
  std::vector<std::string> parts;
  for (const std::string& root : read_only_roots_)
    if (components_below(path, root, &parts)) return true;
  return false;
}

std::string EngineRun::link_in_scratch(const std::string& host, const std::string& dos_name) {
  std::string name = dos_name;
  // Our alias, unless the scratch directory holds that name already.
  if (!is_valid_83(name) || fs::exists(fs::symlink_status(scratch_ + "/" + name)) ||
      fs::exists(fs::symlink_status(scratch_ + "/R/" + name))) {
    size_t dot = dos_name.rfind('.');
    name = "ORVL" + std::to_string(++links_) + (dot == std::string::npos ? "" : dos_name.substr(dot));
  }
  // A link to a read-only file goes where the engine cannot write through it.
  std::string dir = scratch_;
  char letter = scratch_letter_;
  if (in_read_only(host)) {
    dir = scratch_ + "/R";
    if (!read_only_links_letter_) {
      read_only_links_letter_ = free_cdrom_letter();
      if (!read_only_links_letter_) return "";
      std::error_code made;
      fs::create_directory(dir, made);
      mounts_.push_back({read_only_links_letter_, dir, true});
    }
    letter = read_only_links_letter_;
  }
  std::error_code ec;
  fs::create_symlink(host, dir + "/" + name, ec);
  if (ec) return "";
  return std::string(1, letter) + ":\\" + name;
}

std::string EngineRun::engine_path(const std::string& host_raw, bool is_dir) {
  const std::string host = normal(host_raw);
  // The mount whose root holds it most closely first, as our own DOS
  // paths have it.
  std::vector<const Mount*> order;
  for (const Mount& m : mounts_) order.push_back(&m);
  std::stable_sort(order.begin(), order.end(), [](const Mount* a, const Mount* b) {
    return (a->host == "/" ? 0 : a->host.size()) > (b->host == "/" ? 0 : b->host.size());
  });
  std::vector<std::string> parts;
  for (const Mount* mount : order) {
    const Mount& m = *mount;
    if (!components_below(m.host, host, &parts)) continue;
    std::string parent = m.host, path(1, m.letter);
    path += ":\\";
    bool same = true;
    for (size_t i = 0; same && i < parts.size(); ++i) {
      same = same_name_in_engine(parent, parts[i]);
      parent = parent == "/" ? "/" + parts[i] : parent + "/" + parts[i];
      path += (i ? "\\" : "") + upper_ascii(parts[i]);
    }
    // A drive mounted read-only for a read-only directory it holds is no
    // way to reach a writable place: that place gets a mount of its own.
    const std::string dir = is_dir ? host : fs::path(host).parent_path().string();
    if (same && m.read_only && !in_read_only(host) && !reaches_read_only(dir)) continue;
    if (same) return path;
  }
  if (is_dir) return mount_new(host);
  const std::string parent = fs::path(host).parent_path().string();
  const std::string name = fs::path(host).filename().string();
  if (same_name_in_engine(parent, name)) {
    std::string dir = engine_path(parent, true);
    if (dir.empty()) return "";
    return dir + (dir.back() == '\\' ? "" : "\\") + upper_ascii(name);
  }
  return link_in_scratch(host, last_component(dos_->dos_path(host)));
}

std::string EngineRun::rewrite_tail(const std::string& tail, bool cwd_moved) {
  // Blanks are kept as they are; only path words change.
  std::string out;
  size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] == ' ' || tail[i] == '\t') {
      out += tail[i++];
      continue;
    }
    size_t end = tail.find_first_of(" \t", i);
    if (end == std::string::npos) end = tail.size();
    std::string word = tail.substr(i, end - i);
    i = end;
    if (!looks_like_dos_path(word) || word.find('"') != std::string::npos) {
      out += word;
      continue;
    }
    uint16_t error = 0;
    bool exists = true;
    auto host = dos_->host_path(word.c_str(), &error);
    if (!host) {
      exists = false;
      host = dos_->host_path(word.c_str(), &error, false);
    }
    if (!host) {
      out += word;
      continue;
    }
    struct stat st {};
    const bool is_dir = exists && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const size_t mounts_before = mounts_.size();
    const int links_before = links_;
    std::string seen = engine_path(*host, is_dir);
    const bool moved = mounts_.size() != mounts_before || links_ != links_before ||
                       upper_ascii(seen) != upper_ascii(dos_->dos_path(*host));
    const bool relative = !(word.size() >= 2 && word[1] == ':');
    // A word the engine reads as we do stays as the user wrote it.
    out += seen.empty() || (!moved && !(relative && cwd_moved)) ? word : seen;
  }
  return out;
}

uint16_t EngineRun::prepare(DosKernel& dos, const std::string& program, const std::string& tail,
                            const EngineSettings& settings, std::string* message) {
  dos_ = &dos;
  auto fail = [message](uint16_t code, const std::string& why) {
    if (message) *message = why;
    return code;
  };
  // The tail becomes a line of the batch file: a line break in it would be
  // a second command for the engine's shell.
  for (char c : tail)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
      return fail(DOSERR_INVALID_DATA,
                  "The command tail holds a control character, which DOSBox cannot pass on.");
  auto binary = find_engine(settings.binary);
  if (!binary)
    return fail(DOSERR_FILE_NOT_FOUND,
                "DOS programs run in DOSBox, and '" + settings.binary +
                    "' is not installed here.\nInstall the dosbox package, or name another "
                    "engine with --dos-engine.");

  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && plain_host_path(tmp) ? tmp : "/tmp";
  std::string pattern = base + "/orvandel-dos-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return fail(DOSERR_NO_MEMORY, "Cannot make a scratch directory in " + base + ": " +
                                      std::strerror(errno));
  scratch_ = pattern;

  // Our drives under their letters, each through a link whose path the
  // engine's command line takes as it is.
  const std::vector<DriveOption> drives = parse_drive_map(dos.drive_map_environment());
  for (const DriveOption& d : drives) {
    std::error_code ec;
    if (d.read_only) read_only_roots_.push_back(fs::weakly_canonical(normal(d.host_dir), ec).string());
  }
  std::string left_out;
  for (const DriveOption& d : drives) {
    struct stat st {};
    const std::string root = normal(d.host_dir.empty() ? "/" : d.host_dir);
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // no disk in it
    // A drive that holds a read-only drive's directory (C:, the host root,
    // holds them all) is not mounted whole: what the program needs of it is
    // mounted on its own below.
    if (!d.read_only && reaches_read_only(root)) continue;
    if (d.read_only && !cdrom_letter_fits(d.letter)) {
      left_out += std::string(left_out.empty() ? "" : ", ") + d.letter + ":";
      continue;
    }
    mounts_.push_back({d.letter, root, d.read_only, d.letter == 'A' || d.letter == 'B'});
  }
  if (!left_out.empty() && message)
    *message = "DOSBox takes read-only drives only under adjacent letters: " + left_out +
               " left out.";
  drive_count_ = mounts_.size();
  scratch_letter_ = free_letter();
  if (!scratch_letter_) return fail(DOSERR_NO_MEMORY, "No drive letter is free for DOSBox.");

  char dir[64] = {};
  std::string our_cwd(1, static_cast<char>('A' + dos.get_drive()));
  our_cwd += ":\\";
  if (dos.get_directory(0, dir) == DOSERR_NONE) our_cwd += dir;
  const std::string cwd = engine_path(dos.current_host_directory(), true);
  // A program the engine could not start by its host name (an
  // extension-less file we list as NAME.EXE) goes through a link too.
  const std::string program_dos_name = last_component(dos.dos_path(program));
  const bool named_as_host = upper_ascii(fs::path(program).filename().string()) == program_dos_name;
  const std::string exe = named_as_host ? engine_path(program, false)
                                        : link_in_scratch(program, program_dos_name);
  if (cwd.empty() || exe.empty())
    return fail(DOSERR_NO_MEMORY, "No drive letter is free for DOSBox (read-only places need "
                                  "letters beside the read-only drives).");
  const std::string args = rewrite_tail(tail, upper_ascii(cwd) != upper_ascii(our_cwd));
  program_name_ = program_dos_name;

  std::string bat = "@echo off\r\n";
  int extra = 0;
  for (const Mount& m : mounts_) {
    // Drives keep their letter as the link's name; further mounts are M1...
    const bool drive = static_cast<size_t>(&m - mounts_.data()) < drive_count_;
    const std::string link =
        scratch_ + "/" + (drive ? std::string(1, m.letter) : "M" + std::to_string(++extra));
    std::error_code ec;
    fs::create_symlink(m.host, link, ec);
    if (ec) return fail(DOSERR_NO_MEMORY, "Cannot link " + m.host + " into " + scratch_);
    bat += "mount " + std::string(1, m.letter) + " " + link +
           (m.read_only ? " -t cdrom" : m.floppy ? " -t floppy" : "") + " >NUL\r\n";
  }
  // The program starts on a clear screen, as after a PC's own start-up,
  // not under the engine's banner and our mount commands.
  bat += "cls\r\n";
  bat += cwd.substr(0, 2) + "\r\n";
  bat += "cd " + (cwd.size() > 3 ? cwd.substr(2) : std::string("\\")) + "\r\n";
  bat += std::string(1, scratch_letter_) + ":\\" + kPreset + "\r\n";
  std::string doubled;
  for (char c : args) doubled += c == '%' ? std::string("%%") : std::string(1, c);
  bat += exe + (doubled.empty() ? "" : " " + doubled) + "\r\n";
  const std::string code_file = std::string(1, scratch_letter_) + ":\\" + kCodeFile;
  for (int code = 255; code >= 1; --code)
    bat += "if errorlevel " + std::to_string(code) + " goto r" + std::to_string(code) + "\r\n";
  bat += "echo 0 >" + code_file + "\r\ngoto end\r\n";
  for (int code = 255; code >= 1; --code)
    bat += ":r" + std::to_string(code) + "\r\necho " + std::to_string(code) + " >" + code_file +
           "\r\ngoto end\r\n";
  bat += ":end\r\nexit\r\n";
  batch_ = bat;
  if (!write_file(scratch_ + "/" + kBatch, bat) ||
      !write_file(scratch_ + "/" + kPreset,
                  std::string(reinterpret_cast<const char*>(kPresetCode), sizeof kPresetCode)))
    return fail(DOSERR_NO_MEMORY, "Cannot write into " + scratch_);

  argv_ = {*binary};
  std::string config_error;
  const std::string config = engine_config_path();
  if (ensure_engine_config(config, &config_error)) {
    argv_.insert(argv_.end(), {"-conf", config});
  } else if (message) {
    *message = config_error;  // the engine's own defaults, then
  }
  env_.clear();
  if (settings.headless) {
    write_file(scratch_ + "/" + kHeadlessConfig, kHeadlessSettings);
    argv_.insert(argv_.end(), {"-conf", scratch_ + "/" + kHeadlessConfig});
    env_ = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  }
  argv_.insert(argv_.end(), {"-c", "mount " + std::string(1, scratch_letter_) + " " + scratch_ + " >NUL",
                             "-c", std::string(1, scratch_letter_) + ":\\" + kBatch});
  return DOSERR_NONE;
}

pid_t EngineRun::spawn() const {
  std::vector<std::string> argv_strings = argv_;
  std::vector<std::string> env_strings = program_environment(env_);
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string log_path = scratch_ + "/" + kLog;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The engine gets a session of its own: no terminal of ours, and the
  // whole of it can be ended at once.
  ::setsid();
  ::signal(SIGPIPE, SIG_DFL);  // the machine ignores it; the engine gets the default
  if (::chdir(scratch_.c_str()) != 0) ::_exit(127);
  int null_in = ::open("/dev/null", O_RDONLY);
  int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null_in >= 0) ::dup2(null_in, 0);
  if (log >= 0) {
    ::dup2(log, 1);
    ::dup2(log, 2);
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

std::optional<uint8_t> EngineRun::recorded_code() const {
  std::ifstream in(scratch_ + "/" + kCodeFile);
  int code = -1;
  if (!(in >> code) || code < 0 || code > 255) return std::nullopt;
  return static_cast<uint8_t>(code);
}

std::string EngineRun::log() const {
  std::ifstream in(scratch_ + "/" + kLog, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<uint8_t> run_dos_program(DosKernel& dos, const std::string& program,
                                       const std::string& tail, const EngineSettings& settings,
                                       std::string* message) {
  EngineRun run;
  if (run.prepare(dos, program, tail, settings, message) != DOSERR_NONE) return std::nullopt;
  pid_t pid = run.spawn();
  if (pid < 0) {
    if (message) *message = "Cannot start " + settings.binary + ": " + std::strerror(errno);
    return std::nullopt;
  }
  EngineChild child(pid);
  const int limit_ms = settings.time_limit_seconds > 0 ? settings.time_limit_seconds * 1000 : -1;
  child.wait(limit_ms);
  if (!child.try_reap()) {
    child.stop();
    if (message)
      *message = "The DOS program did not end within " + std::to_string(settings.time_limit_seconds) +
                 " seconds and was ended.";
    return 255;
  }
  return run.recorded_code().value_or(255);
}

}  // namespace host
