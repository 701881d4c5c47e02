#include "host/exec/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/dos/kernel.h"
#include "host/dos/names.h"
#include "host/exec/dos_engine.h"
#include "host/exec/terminal.h"
#include "host/keyboard.h"
#include "host/frontend.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/video/adapter.h"
#include "host/script.h"
#include "platform/dos.h"
#include "platform/memory.h"

extern char** environ;

namespace host {

std::string decode_command_tail(const uint8_t* tail) {
  if (!tail) return {};
  size_t n = tail[0];
  if (n > 126) n = 126;
  std::string text;
  for (size_t i = 0; i < n && tail[1 + i] != 0x0D; ++i) text += static_cast<char>(tail[1 + i]);
  return text;
}

std::vector<std::string> split_arguments(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

bool looks_like_dos_path(std::string_view word) {
  if (word.size() >= 2 && word[1] == ':' &&
      ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')))
    return true;
  return word.find('\\') != std::string_view::npos;
}

std::vector<std::string> program_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v(*e);
    bool replaced = false;
    for (const std::string& x : extra)
      if (v.substr(0, x.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1))
        replaced = true;
    if (!replaced) env.emplace_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

namespace {

// How long the loop blocks on the pseudo-terminal (and the window's input,
// where the front-end has a descriptor for it) when nothing happened: the
// program's output, its end and host input wake it anyway. A window without
// such a descriptor is pumped on a short timer so typing feels immediate.
// Under a script, a pass is one of the script's polls: short while it waits
// for a busy program, a little longer while it counts polls (`wait`,
// `advance`), none at all for a mouse state's grace (a started program
// never reads our mouse), long while it waits for the program to read a key.
constexpr int kWindowBlockMs = 50;
constexpr int kWindowPollMs = 10;
constexpr int kScriptedBusyMs = 5;
constexpr int kScriptedPollMs = 30;
constexpr int kScriptedKeyWaitMs = 50;
constexpr int kHeadlessPollMs = 100;

// The text of a small /proc file into `buffer`; its length, 0 when unread.
size_t read_proc(const char* path, char* buffer, size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = ::read(fd, buffer, size - 1);
  ::close(fd);
  buffer[n > 0 ? n : 0] = '\0';
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// A /proc/PID/stat line: the state and the name (which may hold blanks and
// parentheses, so it ends at the last ')').
bool read_stat(pid_t pid, char* state, std::string* name) {
  char path[64], line[512];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  if (!read_proc(path, line, sizeof line)) return false;
  const char* open = std::strchr(line, '(');
  const char* close = std::strrchr(line, ')');
  if (!open || !close || close < open || std::sscanf(close + 1, " %c", state) != 1) return false;
  name->assign(open + 1, close);
  return true;
}

// The children of `pid`'s main thread (Linux: /proc/PID/task/PID/children),
// which are those of a program that starts others from one thread.
void add_children(pid_t pid, std::vector<pid_t>* out) {
  char path[64], list[4096];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                static_cast<int>(pid));
  if (!read_proc(path, list, sizeof list)) return;
  for (char* p = list; *p;) {
    char* end = nullptr;
    long child = std::strtol(p, &end, 10);
    if (end == p) break;
    out->push_back(static_cast<pid_t>(child));
    p = end;
  }
}

}  // namespace

bool program_tree_busy(pid_t root, const std::string& engine_name) {
  // Process names are cut to 15 characters.
  const std::string engine = engine_name.substr(engine_name.rfind('/') + 1).substr(0, 15);
  std::vector<pid_t> todo{root};
  for (size_t seen = 0; !todo.empty() && seen < 4096; ++seen) {
    const pid_t pid = todo.back();
    todo.pop_back();
    char state = 0;
    std::string name;
    if (!read_stat(pid, &state, &name)) continue;
    if (state == 'R' || state == 'D' || (!engine.empty() && name == engine)) return true;
    add_children(pid, &todo);
  }
  return false;
}

// The input channel a program is handed (ORVANDEL_INPUT_FD): one byte for
// every key press, pointer motion, button change and wheel step while the
// program runs. A terminal passes none of that for a modifier alone, or for
// the mouse unless the program turned mouse reporting on; a screensaver ends
// on the first byte. A socket pair rather than a pipe: a byte sent after the
// program has gone must fail quietly instead of raising SIGPIPE, and one the
// program never reads must not block us (what does not fit is dropped).
class InputChannel {
 public:
  InputChannel() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
    if (fds_[1] >= 0) ::shutdown(fds_[1], SHUT_RD);
  }
  ~InputChannel() {
    close_program_end();
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  InputChannel(const InputChannel&) = delete;
  InputChannel& operator=(const InputChannel&) = delete;

  int program_end() const { return fds_[0]; }
  // In the parent once the child has its copy.
  void close_program_end() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  void send(char what) const {
    if (fds_[1] >= 0) (void)::send(fds_[1], &what, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  int fds_[2] = {-1, -1};
};

namespace {

bool ends_with_bat(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view ext = path.substr(path.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'b' && (ext[2] | 0x20) == 'a' && (ext[3] | 0x20) == 't';
}

uint16_t error_for_errno(int e) {
  switch (e) {
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case ENOMEM: case E2BIG: case EAGAIN: return DOSERR_NO_MEMORY;
    default: return DOSERR_INVALID_FORMAT;
  }
}

// A host file the runner may start: a regular file with an execute bit.
uint16_t check_executable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return error_for_errno(errno);
  if (!S_ISREG(st.st_mode)) return DOSERR_INVALID_FORMAT;
  if (access(path.c_str(), X_OK) != 0) return DOSERR_INVALID_FORMAT;
  return DOSERR_NONE;
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) return false;  // the program stopped reading
    } else {
      return false;
    }
  }
  return true;
}

// While a program runs on the text screen: the mouse reaches its terminal
// (in cells, as its mouse mode asks), and every press and motion its input
// channel. Undone on every way out, exceptions included.
class InputRouting {
 public:
  InputRouting(Machine& machine, Terminal& terminal, int master, const InputChannel* channel)
      : machine_(machine) {
    machine.keyboard().set_press_listener([channel] {
      if (channel) channel->send('k');
    });
    machine.mouse().set_listener([&machine, &terminal, master, channel](const MouseDriver::Event& e) {
      using Kind = MouseDriver::Event::Kind;
      const Adapter& screen = machine.adapter();
      const int row = screen.height() > 0 ? e.y * Terminal::kRows / screen.height() : 0;
      const int col = screen.width() > 0 ? e.x * Terminal::kColumns / screen.width() : 0;
      std::string bytes;
      switch (e.kind) {
        case Kind::kMove:
          bytes = terminal.mouse_move(row, col);
          break;
        case Kind::kPress:
        case Kind::kRelease:
          bytes = terminal.mouse_button(e.button == 0 ? 1 : 3, e.kind == Kind::kPress, row, col);
          break;
        case Kind::kWheel:
          for (int i = 0; i < (e.wheel < 0 ? -e.wheel : e.wheel); ++i)
            bytes += terminal.mouse_button(e.wheel < 0 ? 4 : 5, true, row, col);
          break;
      }
      if (!bytes.empty()) write_all(master, bytes);
      if (channel) channel->send(e.kind == Kind::kMove ? 'm' : e.kind == Kind::kWheel ? 'w' : 'b');
    });
  }
  ~InputRouting() {
    machine_.keyboard().set_press_listener(nullptr);
    machine_.mouse().set_listener(nullptr);
  }
  InputRouting(const InputRouting&) = delete;
  InputRouting& operator=(const InputRouting&) = delete;

 private:
  Machine& machine_;
};

// Owns a started program until it has been reaped: an exception from the
// machine's poll (the window closed for good, a script that ended) must not
// leave it running.
class Child {
 public:
  Child(pid_t pid, int master) : pid_(pid), master_(master) {}
  ~Child() {
    if (!reaped_) {
      ::kill(-pid_, SIGHUP);
      ::kill(pid_, SIGHUP);
      for (int i = 0; i < 50 && !try_reap(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!reaped_) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
    }
    ::close(master_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int master() const { return master_; }
  bool reaped() const { return reaped_; }
  // The wait status once reaped; -1 when it could not be learned.
  int status() const { return status_; }
  bool try_reap() {
    if (reaped_) return true;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) status_ = status;
    if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
    return reaped_;
  }

 private:
  pid_t pid_;
  int master_;
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace

// A program that ends, or closes its input channel, with input still on its
// way must not take the machine down with it: a write nobody reads fails
// with EPIPE instead of raising SIGPIPE. Started programs get the default
// back (see the child's set-up).
ProgramRunner::ProgramRunner(Machine& machine) : machine_(machine) { ::signal(SIGPIPE, SIG_IGN); }
ProgramRunner::~ProgramRunner() = default;

std::string ProgramRunner::translate_argument(const std::string& word) {
  if (!looks_like_dos_path(word)) return word;
  DosKernel& dos = machine_.dos();
  uint16_t error = 0;
  if (auto path = dos.host_path(word.c_str(), &error)) return *path;
  // A path that is to be made (a copy's target): its directory must exist.
  if (auto path = dos.host_path(word.c_str(), &error, false)) return *path;
  return word;
}

uint16_t ProgramRunner::return_code_of(int wait_status) {
  if (wait_status >= 0 && WIFEXITED(wait_status))
    return static_cast<uint16_t>(DOS_END_NORMAL << 8 | (WEXITSTATUS(wait_status) & 0xFF));
  if (wait_status >= 0 && WIFSIGNALED(wait_status)) return static_cast<uint16_t>(DOS_END_BREAK << 8 | 0xFF);
  return 0xFF;  // not learned: never a clean end
}

uint16_t ProgramRunner::exec(const char* dos_path, const void* parameter_block) {
  return_code_ = 0;
  std::string tail;
  if (parameter_block) {
    // Word 0 is the environment segment (0: the shell's); the command tail's
    // far address follows, offset first. The two FCBs are not used.
    FarAddress address;
    std::memcpy(&address, static_cast<const uint8_t*>(parameter_block) + 2, sizeof address);
    if (address.segment || address.offset)
      tail = decode_command_tail(static_cast<const uint8_t*>(far_pointer(address)));
  }
  DosKernel& dos = machine_.dos();
  uint16_t error = 0;
  auto program = dos.host_path(dos_path, &error);
  if (!program) return error ? error : static_cast<uint16_t>(DOSERR_FILE_NOT_FOUND);

  std::vector<std::string> arguments;
  if (ends_with_bat(dos_path) || ends_with_bat(*program)) {
    // Batch files are the command interpreter's: COMMAND.COM /C FILE.BAT ...
    // It works in DOS paths, so it gets the batch file's and the tail's
    // as they are.
    const char* comspec = dos.getenv("COMSPEC");
    std::optional<std::string> shell;
    if (comspec) shell = dos.host_path(comspec, &error);
    if (!shell || check_executable(*shell) != DOSERR_NONE) return DOSERR_INVALID_FORMAT;
    struct stat st {};
    if (stat(program->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DOSERR_INVALID_FORMAT;
    std::string batch = dos.dos_path(*program);
    arguments = {"/C", batch.empty() ? std::string(dos_path) : batch};
    for (const std::string& word : split_arguments(tail)) arguments.push_back(word);
    return run_host(*shell, arguments, dos.current_host_directory());
  }
  if (is_dos_program(*program, dos_path)) return run_engine(*program, tail);
  if (uint16_t e = check_executable(*program)) return e;
  // The command interpreter resolves DOS paths itself ("/C D:\JOB.BAT"
  // must reach it as a DOS path); every other program gets host paths.
  const bool interpreter = is_interpreter(*program);
  for (const std::string& word : split_arguments(tail))
    arguments.push_back(interpreter ? word : translate_argument(word));
  return run_host(*program, arguments, dos.current_host_directory());
}

bool ProgramRunner::is_interpreter(const std::string& program) {
  // COMMAND.COM as the launcher finds it (along the PATH), or COMSPEC's.
  const std::string name = program.substr(program.rfind('/') + 1);
  if (upper_ascii(name) == "COMMAND.COM") return true;
  DosKernel& dos = machine_.dos();
  const char* comspec = dos.getenv("COMSPEC");
  uint16_t error = 0;
  auto shell = comspec ? dos.host_path(comspec, &error) : std::nullopt;
  struct stat a {}, b {};
  return shell && ::stat(shell->c_str(), &a) == 0 && ::stat(program.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// The run's 8.3 names in a scratch file for the program's lifetime, so that
// a companion's kernel names every entry as the shell does. No file (an
// empty path) when it cannot be written or the table is beyond reason.
class NamesFile {
 public:
  explicit NamesFile(const std::string& text) {
    if (text.size() > (16u << 20)) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-names-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    const bool written = write_all(fd, text);
    ::close(fd);
    path_ = pattern;
    if (!written) remove();
  }
  ~NamesFile() { remove(); }
  NamesFile(const NamesFile&) = delete;
  NamesFile& operator=(const NamesFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  void remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }
  std::string path_;
};

}  // namespace

uint16_t ProgramRunner::run_host(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& directory) {
  DosKernel& dos = machine_.dos();
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  char dos_dir[64] = {};
  std::string dos_cwd(1, static_cast<char>('A' + dos.get_drive()));
  dos_cwd += ":\\";
  if (dos.get_directory(0, dos_dir) == DOSERR_NONE) dos_cwd += dos_dir;
  const char* dos_path_env = dos.getenv("PATH");
  InputChannel channel;
  const NamesFile names(dos.names_table());
  std::vector<std::string> env_strings = program_environment({
      "ORVANDEL_INPUT_FD=" + (channel.program_end() >= 0 ? std::to_string(channel.program_end()) : ""),
      "TERM=xterm",
      "COLUMNS=80",
      "LINES=25",
      "ORVANDEL_DRIVES=" + dos.drive_map_environment(),
      "ORVANDEL_DOSDIR=" + dos_cwd,
      std::string("ORVANDEL_DOSPATH=") + (dos_path_env ? dos_path_env : ""),
      "ORVANDEL_NAMES=" + names.path(),
  });
  for (std::string& e : engine_settings().environment()) env_strings.push_back(std::move(e));
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The child reports a failed chdir or execve through this pipe; a pipe
  // that closes without a word means the program is running.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return DOSERR_NO_MEMORY;
  winsize size{Terminal::kRows, Terminal::kColumns, 0, 0};
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return DOSERR_NO_MEMORY;
  }
  if (pid == 0) {
    ::close(report[0]);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGHUP}) signal(sig, SIG_DFL);
    // The input channel's read end is the one descriptor the program keeps.
    const int input = channel.program_end();
    if (input >= 0) ::fcntl(input, F_SETFD, 0);
    int stage = 0;  // 0 = chdir, 1 = execve
    if (::chdir(directory.c_str()) == 0) {
      stage = 1;
      ::execve(program.c_str(), argv.data(), envp.data());
    }
    int message[2] = {stage, errno};
    ssize_t ignored = ::write(report[1], message, sizeof message);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  channel.close_program_end();
  Child child(pid, master);
  int message[2];
  ssize_t got;
  do {
    got = ::read(report[0], message, sizeof message);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof message)) {
    while (!child.try_reap()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return message[0] == 0 ? static_cast<uint16_t>(DOSERR_PATH_NOT_FOUND) : error_for_errno(message[1]);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return_code_ = 0xFF;  // stays so if the run is cut short
  run_terminal(child.master(), pid, [&child] { return child.try_reap(); }, &channel);
  return_code_ = return_code_of(child.status());
  return DOSERR_NONE;
}

EngineSettings ProgramRunner::engine_settings() {
  EngineSettings settings;
  const Options& o = machine_.options();
  if (!o.dos_engine.empty()) settings.binary = o.dos_engine;
  settings.headless = !machine_.frontend().windowed();
  if (o.dos_engine_limit > 0) settings.time_limit_seconds = o.dos_engine_limit;
  else if (machine_.script()) settings.time_limit_seconds = kScriptedEngineLimitSeconds;
  return settings;
}

uint16_t ProgramRunner::run_engine(const std::string& program, const std::string& tail) {
  const EngineSettings settings = engine_settings();
  EngineRun run;
  std::string message;
  uint16_t error = run.prepare(machine_.dos(), program, tail, settings, &message);
  if (!message.empty()) machine_.write_console((message + "\n").c_str());
  if (error) return error;
  pid_t pid = run.spawn();
  if (pid < 0) {
    machine_.write_console(("Cannot start " + settings.binary + ": " + std::strerror(errno) + "\n").c_str());
    return error_for_errno(errno);
  }
  EngineChild child(pid);
  return_code_ = 0xFF;  // stays so if the run is cut short
  const std::string line = "Running " + run.program_name() + " in DOSBox; this screen waits until it ends.\n";
  machine_.write_console(line.c_str());
  machine_.frontend().hand_over(true);
  wait_for_engine(child, settings);
  machine_.frontend().hand_over(false);
  const std::optional<uint8_t> code = run.recorded_code();
  if (child.exit_status() != 0 && !code) {
    // The engine gave up before the program ran (no display, a bad
    // configuration): what it said is the user's only clue.
    std::string log = run.log();
    if (log.size() > 600) log = log.substr(log.size() - 600);
    machine_.write_console(("DOSBox ended without running the program:\n" + log + "\n").c_str());
  }
  return_code_ = code ? static_cast<uint16_t>(DOS_END_NORMAL << 8 | *code) : static_cast<uint16_t>(0xFF);
  return DOSERR_NONE;
}

void ProgramRunner::wait_for_engine(EngineChild& child, const EngineSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  const int timeout = settings.headless ? kEngineHeadlessWaitMs : kEngineWindowWaitMs;
  Keyboard& keyboard = machine_.keyboard();
  while (!child.try_reap()) {
    if (settings.time_limit_seconds > 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(settings.time_limit_seconds)) {
      child.stop();
      ScriptPlayer* script = machine_.script();
      throw ScriptError(script ? script->current_line() : 0,
                        "the DOS program did not end within " +
                            std::to_string(settings.time_limit_seconds) + " seconds");
    }
    // The engine has the keyboard: what reaches our window meanwhile is
    // dropped, and the script waits for the engine to end.
    machine_.hold_script(true);
    machine_.poll(false);
    machine_.hold_script(false);
    keyboard.clear();
    keyboard.take_break();
    child.wait(timeout);
  }
}

void ProgramRunner::run_terminal(int master, pid_t session, const std::function<bool()>& ended,
                                 const InputChannel* channel) {
  Terminal terminal(machine_.adapter());
  InputRouting routing(machine_, terminal, master, channel);
  Keyboard& keyboard = machine_.keyboard();
  const std::string engine = engine_settings().binary;  // for the script's busy check
  bool hung_up = false;
  char buffer[4096];
  // Reads what the program wrote; false once the terminal has hung up.
  auto drain = [&] {
    bool any = false;
    while (!hung_up) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        terminal.write(buffer, static_cast<size_t>(n));
        any = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || errno != EAGAIN) hung_up = true;  // EIO: no writer left
        break;
      }
    }
    std::string replies = terminal.take_replies();
    if (!replies.empty()) write_all(master, replies);
    return any;
  };
  for (;;) {
    bool activity = drain();
    while (keyboard.has_key()) {
      auto [ch, scan] = keyboard.pop();
      write_all(master, terminal.key_bytes(ch, scan));
      activity = true;
    }
    // Ctrl+Break: the terminal's interrupt character.
    if (keyboard.take_break()) write_all(master, "\x03");
    if (ended()) {
      // What it wrote just before it ended may still be on its way through
      // the terminal: read until the terminal hangs up (no writer left), or
      // briefly when something it started still holds the terminal.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (!hung_up && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) == 0) break;
        drain();
      }
      return;
    }
    // A script waits while the program (or anything it started) is running
    // or in disk wait, or has the DOS engine running; it goes on once they
    // all sleep, e.g. for a key.
    const bool busy = machine_.script() && program_tree_busy(session, engine);
    machine_.hold_script(busy);
    machine_.poll(activity);
    machine_.hold_script(false);
    // A key the script has just queued goes to the program at once.
    if (!activity && !keyboard.has_key() && !keyboard.break_pending()) {
      const int input = machine_.frontend().input_fd();
      const ScriptPlayer* script = machine_.script();
      // A started program never reads our mouse: its grace passes at once.
      int timeout = script ? (busy                        ? kScriptedBusyMs
                              : script->in_mouse_grace() ? 0
                              : script->counts_polls()   ? kScriptedPollMs
                                                         : kScriptedKeyWaitMs)
                    : !machine_.frontend().windowed() ? kHeadlessPollMs
                    : input >= 0                      ? kWindowBlockMs
                                                      : kWindowPollMs;
      pollfd p[2] = {{hung_up ? -1 : master, POLLIN, 0}, {input, POLLIN, 0}};
      ::poll(p, 2, timeout);
    }
  }
}

}  // namespace host
