#include "host/exec/runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/dos/kernel.h"
#include "host/dos/names.h"
#include "host/exec/busy.h"
#include "host/exec/dos_engine.h"
#include "host/exec/engine_channel.h"
#include "host/exec/input_channel.h"
#include "host/exec/terminal.h"
#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "host/script.h"
#include "platform/dos.h"
#include "platform/memory.h"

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

namespace {

// How long the loop blocks on the pseudo-terminal (and the window's input,
// where the front-end has a descriptor for it) when nothing happened: the
// program's output, its end and host input wake it anyway. A window without
// such a descriptor is pumped on a short timer so typing feels immediate.
// Under a script the script player says how long.
constexpr int kWindowBlockMs = 50;
constexpr int kWindowPollMs = 10;
constexpr int kHeadlessPollMs = 100;
// While the DOS engine runs: our window stays responsive.
constexpr int kEngineWindowWaitMs = 50;
constexpr int kEngineHeadlessWaitMs = 250;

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

}  // namespace

uint16_t start_error(const ChildProcess::Failure& failure) {
  switch (failure.stage) {
    case ChildProcess::Stage::kSetUp: return DOSERR_NO_MEMORY;  // no pipe, process or terminal
    case ChildProcess::Stage::kDirectory: return DOSERR_PATH_NOT_FOUND;
    default: return error_for_errno(failure.error);
  }
}

// A program that ends, or closes its input channel, with input still on its
// way must not take the machine down with it: a write nobody reads fails
// with EPIPE instead of raising SIGPIPE. Started programs get the default
// back (see the child's set-up).
ProgramRunner::ProgramRunner(Machine& machine) : machine_(machine) { ::signal(SIGPIPE, SIG_IGN); }
ProgramRunner::~ProgramRunner() = default;

std::string host_argument(DosKernel& dos, const std::string& word) {
  uint16_t error = 0;
  if (looks_like_dos_path(word)) {
    auto path = dos.host_path(word.c_str(), &error);
    // A path that is to be made (a copy's target): its directory must exist.
    if (!path) path = dos.host_path(word.c_str(), &error, false);
    if (!path) return word;
    // A word that ends in a separator names a directory and no entry in
    // it: the program gets it so ("DESKTOP\" is not a file DESKTOP).
    const char last = word.back();
    if ((last == '\\' || last == '/') && path->back() != '/') *path += '/';
    return *path;
  }
  // Options, and words that cannot be one entry's name, stay as they are.
  if (word.empty() || word[0] == '-' || word[0] == '/' || word == "." || word == ".." ||
      word.find('/') != std::string::npos || !dos_component(word, false))
    return word;
  const auto path = dos.host_path(word.c_str(), &error);
  return path ? path->substr(path->rfind('/') + 1) : word;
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
    arguments.push_back(interpreter ? word : host_argument(dos, word));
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
  char dos_dir[64] = {};
  std::string dos_cwd(1, static_cast<char>('A' + dos.get_drive()));
  dos_cwd += ":\\";
  if (dos.get_directory(0, dos_dir) == DOSERR_NONE) dos_cwd += dos_dir;
  const char* dos_path_env = dos.getenv("PATH");
  InputChannel channel;
  EngineChannel requests(machine_.frontend());
  const NamesFile names(dos.names_table());
  ProcessSpec launch;
  launch.program = program;
  launch.arguments = arguments;
  launch.directory = directory;
  launch.streams = ProcessSpec::Streams::kTerminal;
  launch.rows = Terminal::kRows;
  launch.columns = Terminal::kColumns;
  // The input channel's read end is the one descriptor the program keeps.
  launch.keep_fd = channel.program_end();
  // And the DOS engine's request channel (COMMAND.COM's DOS programs).
  launch.keep_fd2 = requests.program_end();
  launch.stop_signal = SIGHUP;  // as when a terminal closes
  launch.environment = program_environment({
      "ORVANDEL_INPUT_FD=" + (channel.program_end() >= 0 ? std::to_string(channel.program_end()) : ""),
      "TERM=xterm",
      "COLUMNS=80",
      "LINES=25",
      "ORVANDEL_DRIVES=" + dos.drive_map_environment(),
      "ORVANDEL_DOSDIR=" + dos_cwd,
      std::string("ORVANDEL_DOSPATH=") + (dos_path_env ? dos_path_env : ""),
      "ORVANDEL_NAMES=" + names.path(),
      std::string("ORVANDEL_TRASH=") + (dos.user_deletes() ? "1" : ""),
      "ORVANDEL_ENGINE_FD=" + (requests.program_end() >= 0 ? std::to_string(requests.program_end()) : ""),
  });
  for (std::string& e : engine_settings().environment()) launch.environment.push_back(std::move(e));

  // Owns the program until it has been reaped: an exception from the
  // machine's poll (the window closed for good, a script that ended) must
  // not leave it running.
  ChildProcess child;
  ChildProcess::Failure failure;
  const bool started = child.start(launch, &failure);
  channel.close_program_end();
  requests.close_program_end();
  if (!started) return start_error(failure);
  return_code_ = 0xFF;  // stays so if the run is cut short
  run_terminal(child, &channel, &requests);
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

namespace {

// The shell's side of a DOS engine run: messages on the text screen, the
// window's keyboard handed to the engine, and the machine kept going (its
// window redrawn, a script held) while the engine runs.
class ShellEngineHost : public EngineHost {
 public:
  explicit ShellEngineHost(Machine& machine) : machine_(machine) {}

  void say(const std::string& text) override { machine_.write_console((text + "\n").c_str()); }
  std::optional<EnginePlace> place() override {
    const auto place = machine_.frontend().guest_place();
    if (!place) return std::nullopt;
    return EnginePlace{place->x, place->y, place->width, place->height};
  }
  void begin(const std::string& program_name, pid_t engine) override {
    say("Running " + program_name + " in DOSBox; this screen waits until it ends.");
    machine_.frontend().hand_over(engine);
  }
  void end() override { machine_.frontend().take_back(); }
  // What the program printed stays on our text screen, the cursor under it.
  void show_screen(const EngineScreen& screen) override { show_engine_screen(screen, machine_.adapter()); }
  void wait(ChildProcess& engine, int milliseconds) override {
    // The engine has the keyboard: what reaches our window meanwhile is
    // dropped, and the script waits for the engine to end.
    machine_.hold_script(true);
    machine_.poll(false);
    machine_.hold_script(false);
    machine_.keyboard().clear();
    machine_.keyboard().take_break();
    const int step = machine_.frontend().windowed() ? kEngineWindowWaitMs : kEngineHeadlessWaitMs;
    engine.wait(milliseconds < 0 ? step : std::min(step, milliseconds), {machine_.frontend().guest_fd()});
  }
  void overran(int seconds) override {
    ScriptPlayer* script = machine_.script();
    throw ScriptError(script ? script->current_line() : 0,
                      "the DOS program did not end within " + std::to_string(seconds) + " seconds");
  }

 private:
  Machine& machine_;
};

}  // namespace

uint16_t ProgramRunner::run_engine(const std::string& program, const std::string& tail) {
  ShellEngineHost host(machine_);
  return_code_ = 0xFF;  // stays so if the run is cut short
  const EngineOutcome outcome = run_in_engine(machine_.dos(), program, tail, engine_settings(), host);
  if (outcome.error) return outcome.error;
  if (outcome.code) return_code_ = *outcome.code;
  return DOSERR_NONE;
}

void ProgramRunner::run_terminal(ChildProcess& child, const InputChannel* channel, EngineChannel* requests) {
  const int master = child.terminal();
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
    if (requests) requests->serve();
    if (requests && requests->engine_running()) {
      // A DOS program the program started has the keyboard: what reaches
      // our window meanwhile is dropped, as in the shell's own runs.
      keyboard.clear();
      keyboard.take_break();
    }
    while (keyboard.has_key()) {
      auto [ch, scan] = keyboard.pop();
      write_all(master, terminal.key_bytes(ch, scan));
      activity = true;
    }
    // Ctrl+Break: the terminal's interrupt character.
    if (keyboard.take_break()) write_all(master, "\x03");
    if (child.try_reap()) {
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
    const ScriptPlayer* script = machine_.script();
    const bool busy = script && program_tree_busy(child.pid(), engine);
    machine_.hold_script(busy);
    machine_.poll(activity);
    machine_.hold_script(false);
    // A key the script has just queued goes to the program at once.
    if (!activity && !keyboard.has_key() && !keyboard.break_pending()) {
      const int input = machine_.frontend().input_fd();
      const int timeout = script                          ? script->block_beside_program_ms(busy)
                          : !machine_.frontend().windowed() ? kHeadlessPollMs
                          : input >= 0                      ? kWindowBlockMs
                                                            : kWindowPollMs;
      child.wait(timeout, {hung_up ? -1 : master, input, requests ? requests->fd() : -1,
                           machine_.frontend().guest_fd()});
    }
  }
}

}  // namespace host
