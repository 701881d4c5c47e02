/*
 * Decides which host files go to the DOS engine and gathers what a start of it needs: the
 * settings, the user's configuration file and the path of the binary. A file is judged by its
 * first bytes and, failing a signature there, by its name. EngineSettings travels between
 * processes as environment variables, so environment() and from_environment() must agree on names
 * and defaults. The configuration file is written only when nothing exists at its path.
 */
#include "host/exec/engine_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/dos/names.h"
#include "host/places.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultConfig =
    "# DOSBox settings for the DOS programs that Orvandel starts. This file is\n"
    "# yours to edit; Orvandel writes it only when it is missing. Orvandel\n"
    "# mounts the drives and starts the program itself: keep [autoexec] for\n"
    "# commands of your own that should run first (a keyboard layout, say).\n"
    "# Its drives are mounted after those, in place of any of the same letter;\n"
    "# a secure mode turned on here would keep them from being mounted. In\n"
    "# Orvandel's window the window's size and output follow the shell's\n"
    "# picture, whatever [sdl] says below.\n"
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

bool ends_with_com(const std::string& name) {
  std::string upper = upper_ascii(name);
  return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".COM") == 0;
}


// The flush comes before the stream is tested, so that a late write error such as a full disk
// shows in the result instead of being lost in the destructor.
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
  // A directory can be opened for reading too, so one named GAMES.COM is turned away here and not
  // by the open().
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? ::read(fd, head, sizeof head) : 0;
  ::close(fd);
  if (!regular) return false;
  // The signature settles it whatever the file is called; either byte order counts.
  if (got >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
    return true;
  // A .COM file has no signature, so its name has to decide, and either the DOS name or the host
  // name will do. What remains is to rule out host formats; an empty .COM file passes.
  if (!ends_with_com(dos_name) && !ends_with_com(host_path)) return false;
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  const bool elf = got == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
  const bool script = got >= 2 && head[0] == '#' && head[1] == '!';
  return !elf && !script;
}

EngineSettings EngineSettings::from_environment() {
  EngineSettings s;
  // An empty variable counts as unset and leaves the default name in place.
  if (const char* binary = std::getenv("ORVANDEL_DOS_ENGINE"); binary && *binary) s.binary = binary;
  if (const char* headless = std::getenv("ORVANDEL_HEADLESS")) s.headless = std::strcmp(headless, "1") == 0;
  if (const char* limit = std::getenv("ORVANDEL_ENGINE_LIMIT")) {
    // The same range as --dos-engine-limit; anything else means no limit.
    char* end = nullptr;
    const long seconds = std::strtol(limit, &end, 10);
    // The whole string must be a number: "90" gives 90, while "", "90s", "0" and "90000" all give
    // 0.
    s.time_limit_seconds = end != limit && *end == '\0' && seconds >= 1 && seconds <= 86400
                               ? static_cast<int>(seconds) : 0;
  }
  return s;
}

// Headless and the time limit are left out at their defaults, which from_environment() supplies
// again for an absent variable.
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
  // An empty path means there is nowhere to keep the file; ensure_engine_config() turns it into a
  // message for the user.
  return base.empty() ? "" : base + "/orvandel/dosbox.conf";
}

bool ensure_engine_config(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no home directory for dosbox.conf: DOSBox starts with its own settings";
    return false;
  }
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  // An error here is not looked at: without the directory the write below fails and reports it.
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
    // The execute bit alone is not enough, since directories carry it too.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  // A name with a slash is taken as a path and never searched for, as a shell does it.
  if (binary.find('/') != std::string::npos) {
    if (runnable(binary)) return binary;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry stands for the current directory, so "/usr/bin::/bin" also tries "./"
    // before /bin.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + binary;
    if (runnable(candidate)) return candidate;
  }
  // Debian puts games in /usr/games, which a user's PATH may leave out.
  if (runnable("/usr/games/" + binary)) return "/usr/games/" + binary;
  return std::nullopt;
}

}  // namespace host
