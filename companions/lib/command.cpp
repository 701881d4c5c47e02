/*
 * Interprets one DOS command line at a time. CommandInterpreter::execute parts the command's name
 * from its arguments, then either handles it as a built-in through the DOS kernel or passes it to
 * run_program. That resolves the name to a DOS path and then a host path, and runs it as a batch
 * file, in the DOS engine, or through the runner given to the constructor. Batch lines go back
 * through execute, so the two recurse up to a fixed depth. SET's variables supply both the PATH
 * that is searched and the environment of host programs.
 */
#include "command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/dos/names.h"
#include "host/exec/dos_engine.h"
#include "host/exec/engine_channel.h"
#include "host/exec/process.h"
#include "host/exec/runner.h"

namespace companion {
namespace {

// Each level holds an open file and several stack frames (execute, run_program, run_batch), so a
// batch file that calls itself has to be stopped.
enum { MAX_BATCH_DEPTH = 8 };

// CR and LF go only from the end, which is how the CR of a batch file's CR LF lines disappears. A
// line of blanks comes back empty.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// The names that may have their argument glued on. The list only serves the splitting: execute
// compares names by itself, so a new built-in of this kind belongs in both places.
const char* const kBuiltins[] = {"DIR", "CD", "CHDIR", "TYPE", "ECHO", "VER", "CLS", "EXIT", "SET"};

// Splits "CD\DOS" and "ECHO." as DOS does: a built-in's name ends at the
// first character that cannot belong to a name.
void split_command(const std::string& line, std::string& name, std::string& args) {
  size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  name = line.substr(0, end);
  args = trim(line.substr(end));
  const std::string upper = host::upper_ascii(name);
  for (const char* b : kBuiltins) {
    const size_t n = std::strlen(b);
    // The character after the name decides: "CD\DOS" has a backslash at index 2 and splits into
    // "CD" and "\DOS", while "TYPEX" matches nothing and stays whole as a program name.
    if (upper.size() > n && upper.compare(0, n, b) == 0 && std::strchr("\\/.;=,", upper[n])) {
      args = trim(name.substr(n) + (args.empty() ? "" : " " + args));
      // For ECHO the dot is only a separator: "ECHO.hi there" becomes ".hi there" and then "hi
      // there". For "CD.." the dots are the argument and stay.
      if (upper[n] == '.' && n == 4 && upper.compare(0, 4, "ECHO") == 0) args = args.substr(1);
      name = name.substr(0, n);
      return;
    }
  }
}

// A packed DOS date: day in bits 0 to 4, month in bits 5 to 8, years since 1980 above. 7375 is 14,
// 6, 15 and prints "06-15-94"; the remainder by 100 turns the year 2000 (20 + 80) into "00".
std::string dos_date(uint16_t d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u-%02u-%02u", (d >> 5) & 15u, d & 31u, ((d >> 9) + 80u) % 100u);
  return buf;
}

// Hours are in bits 11 to 15 and minutes in bits 5 to 10; the seconds below are not shown. 19392
// prints " 9:30a", hour 0 prints as 12 with an "a", and hour 12 as 12 with a "p".
std::string dos_time(uint16_t t) {
  char buf[16];
  unsigned h = t >> 11, m = (t >> 5) & 63u;
  std::snprintf(buf, sizeof buf, "%2u:%02u%c", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? 'a' : 'p');
  return buf;
}

}  // namespace

// True means that the program was started and has ended, not that it succeeded: its exit status is
// not passed on. False means that it could not be started.
bool run_host_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::vector<std::string>& environment) {
  host::ProcessSpec launch;
  launch.program = program;
  launch.arguments = arguments;
  launch.directory = directory;
  launch.environment = host::program_environment(environment);
  host::ChildProcess child;
  if (!child.start(launch, nullptr)) return false;
  while (!child.try_reap()) child.wait(-1);
  return true;
}

namespace {

// COMMAND.COM's side of a DOS engine run: messages and the program's last
// text screen go to its output; the window and keyboard are the shell's to
// hand over, asked through its request channel; nothing else needs keeping
// going while the engine runs.
class CommandEngineHost : public host::EngineHost {
 public:
  explicit CommandEngineHost(std::ostream& out)
      : out_(out), shell_(host::EngineChannelClient::from_environment()) {}
  void say(const std::string& text) override { out_ << text << "\n" << std::flush; }
  std::optional<host::EnginePlace> place() override { return shell_.place(); }
  void begin(const std::string&, pid_t engine) override { shell_.begin(engine); }
  void end() override { shell_.end(); }
  void show_screen(const host::EngineScreen& screen) override {
    out_ << host::engine_screen_terminal_bytes(screen) << std::flush;
  }
  void overran(int seconds) override {
    say("The DOS program did not end within " + std::to_string(seconds) + " seconds and was ended.");
  }

 private:
  std::ostream& out_;
  host::EngineChannelClient shell_;
};

}  // namespace

CommandInterpreter::CommandInterpreter(host::DosKernel& dos, std::ostream& out, ProgramRunner runner)
    : dos_(dos), out_(out), runner_(std::move(runner)) {
  // Copies: SET changes variables_ and leaves the kernel's own environment alone.
  if (const char* path = dos.getenv("PATH")) variables_["PATH"] = path;
  if (const char* comspec = dos.getenv("COMSPEC")) variables_["COMSPEC"] = comspec;
}

std::string CommandInterpreter::current_directory() {
  char dir[64] = {};
  // Drive 0 means the current one here. The kernel gives the directory without its leading
  // backslash, so the root comes out as "C:\".
  dos_.get_directory(0, dir);
  return std::string(1, static_cast<char>('A' + dos_.get_drive())) + ":\\" + dir;
}

std::string CommandInterpreter::prompt() { return current_directory() + ">"; }

// False only for EXIT, which ends the caller's loop; a failed or unknown command still returns
// true.
bool CommandInterpreter::execute(const std::string& raw) {
  std::string line = trim(raw);
  // Lines are not echoed before they run, so the "@" that would suppress that is simply dropped.
  if (!line.empty() && line[0] == '@') line = trim(line.substr(1));
  if (line.empty()) return true;
  std::string name, args;
  split_command(line, name, args);
  const std::string cmd = host::upper_ascii(name);
  if (cmd.size() == 2 && cmd[1] == ':' && std::isalpha(static_cast<unsigned char>(cmd[0]))) {
    const uint8_t drive = static_cast<uint8_t>(cmd[0] - 'A');
    char probe[64];
    // get_directory counts drives from 1 (A is 1) and select_drive from 0, hence the + 1. Asking
    // for the directory first tests the drive, so an invalid one leaves the current drive
    // unchanged.
    if (dos_.get_directory(static_cast<uint8_t>(drive + 1), probe) != 0) {
      out_ << "Invalid drive\n";
    } else {
      dos_.select_drive(drive);
    }
    return true;
  }
  if (cmd == "EXIT") return false;
  if (cmd == "REM") return true;
  if (cmd == "DIR") dir(args);
  else if (cmd == "CD" || cmd == "CHDIR") cd(args);
  else if (cmd == "TYPE") type(args);
  else if (cmd == "ECHO") {
    const std::string u = host::upper_ascii(args);
    if (u == "OFF" || u == "ON") return true;
    // Only a bare "ECHO" is 4 characters long with no arguments; "ECHO." is 5 and prints an empty
    // line.
    out_ << (args.empty() && line.size() == 4 ? "ECHO is on" : args) << "\n";
  } else if (cmd == "VER") out_ << "\nOrvandel command interpreter version 1.2\n\n";
  else if (cmd == "CLS") out_ << "\x1b[2J\x1b[H";
  else if (cmd == "SET") set(args);
  else run_program(name, args);
  out_.flush();
  return true;
}

void CommandInterpreter::dir(const std::string& args) {
  std::string pattern = args.empty() ? "*.*" : args;
  uint16_t attributes = 0;
  // A directory's name lists what is in it: "C:\DOS" becomes "C:\DOS\*.*". Anything else is used
  // as the search pattern it is.
  if (dos_.get_attributes(pattern.c_str(), &attributes) == 0 && (attributes & ATTR_DIRECTORY)) {
    if (pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
  }
  const size_t slash = pattern.find_last_of("\\:");
  std::string shown = slash == std::string::npos ? current_directory() : pattern.substr(0, slash + 1);
  out_ << "\n Directory of " << shown << "\n\n";
  FindRecord record{};
  // The kernel writes each match into the current transfer area. The record lives on this stack
  // frame, so the former area must be back in place before returning.
  FindRecord* saved = dos_.get_dta();
  dos_.set_dta(&record);
  unsigned files = 0, dirs = 0;
  unsigned long bytes = 0;
  for (uint16_t e = dos_.find_first(pattern.c_str(), ATTR_DIRECTORY); e == 0; e = dos_.find_next()) {
    std::string n = record.name, ext;
    const size_t dot = n.find('.');
    // "." and ".." are names of their own and must not be split at the dot.
    if (dot != std::string::npos && n != "." && n != "..") {
      ext = n.substr(dot + 1);
      n = n.substr(0, dot);
    }
    char row[80];
    if (record.attributes & ATTR_DIRECTORY) {
      std::snprintf(row, sizeof row, "%-8s %-3s    <DIR>     %s  %s", n.c_str(), ext.c_str(),
                    dos_date(record.date).c_str(), dos_time(record.time).c_str());
      ++dirs;
    } else {
      std::snprintf(row, sizeof row, "%-8s %-3s %10lu  %s  %s", n.c_str(), ext.c_str(),
                    static_cast<unsigned long>(record.size), dos_date(record.date).c_str(),
                    dos_time(record.time).c_str());
      ++files;
      bytes += record.size;
    }
    out_ << row << "\n";
  }
  dos_.set_dta(saved);
  if (files + dirs == 0) out_ << "File not found\n";
  out_ << "  " << files << " file(s)  " << bytes << " bytes\n  " << dirs << " dir(s)\n";
}

void CommandInterpreter::cd(const std::string& args) {
  if (args.empty()) {
    out_ << current_directory() << "\n";
    return;
  }
  if (dos_.change_directory(args.c_str()) != 0) out_ << "Invalid directory\n";
}

void CommandInterpreter::type(const std::string& args) {
  if (args.empty()) {
    out_ << "Required parameter missing\n";
    return;
  }
  DosFile* f = dos_.fopen(args.c_str(), "r");
  if (!f) {
    out_ << "File not found - " << args << "\n";
    return;
  }
  for (int c; (c = dos_.fgetc(f)) != DOS_EOF;) out_.put(static_cast<char>(c));
  dos_.fclose(f);
}

void CommandInterpreter::set(const std::string& args) {
  const size_t eq = args.find('=');
  // Without a "=" the whole list is shown, even when a name is given.
  if (args.empty() || eq == std::string::npos) {
    for (const auto& [k, v] : variables_) out_ << k << "=" << v << "\n";
    return;
  }
  const std::string key = host::upper_ascii(trim(args.substr(0, eq)));
  const std::string value = args.substr(eq + 1);
  if (key.empty()) {
    out_ << "Syntax error\n";
    return;
  }
  // "SET NAME=" removes the variable instead of keeping it empty.
  if (value.empty()) variables_.erase(key);
  else variables_[key] = value;
}

bool CommandInterpreter::exists_as_file(const std::string& dos_path) {
  uint16_t attributes = 0;
  return dos_.get_attributes(dos_path.c_str(), &attributes) == 0 && !(attributes & ATTR_DIRECTORY);
}

std::string CommandInterpreter::find_program(const std::string& name) {
  const bool has_path = name.find_first_of("\\:/") != std::string::npos;
  // Only a dot after the last separator counts, so "C:\A.B\PROG" has no extension. With no
  // separator, npos + 1 wraps to 0 and the whole name is searched.
  const bool has_ext = name.find('.', name.find_last_of("\\:/") + 1) != std::string::npos;
  // The empty prefix tries the name as it stands, in the current directory when it has no path.
  // PATH entries follow, each ending in a backslash: "C:\DOS;;D:\" adds "C:\DOS\" and "D:\".
  std::vector<std::string> dirs{""};
  if (!has_path) {
    // Testing count first keeps operator[] from creating an empty PATH that SET would then list.
    const std::string path = variables_.count("PATH") ? variables_["PATH"] : "";
    size_t start = 0;
    while (start < path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string d = path.substr(start, end - start);
      if (!d.empty()) dirs.push_back(d.back() == '\\' ? d : d + "\\");
      start = end + 1;
    }
  }
  const std::vector<std::string> exts = has_ext ? std::vector<std::string>{""}
                                                : std::vector<std::string>{".COM", ".EXE", ".BAT"};
  for (const std::string& ext : exts)
    for (const std::string& d : dirs)
      if (exists_as_file(d + name + ext)) return d + name + ext;
  return "";
}

// False only when a line ran EXIT. A file that is nested too deeply or cannot be opened prints a
// message and returns true.
bool CommandInterpreter::run_batch(const std::string& host_path, const std::vector<std::string>& args) {
  if (batch_depth_ >= MAX_BATCH_DEPTH) {
    out_ << "Batch files nested too deeply\n";
    return true;
  }
  std::FILE* f = std::fopen(host_path.c_str(), "rb");
  if (!f) {
    out_ << "Batch file missing\n";
    return true;
  }
  ++batch_depth_;
  // %1 .. %9 are the batch file's arguments.
  auto expand = [&args](const std::string& line) {
    std::string expanded;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '9') {
        const size_t k = static_cast<size_t>(line[i + 1] - '1');
        // %1 is args[0]; a missing argument expands to nothing. "%12" is the first argument
        // followed by "2", and "%0" or "%NAME%" stays as written.
        if (k < args.size()) expanded += args[k];
        ++i;
      } else {
        expanded += line[i];
      }
    }
    return expanded;
  };
  std::string line;
  bool running = true;
  for (int c; running && (c = std::fgetc(f)) != EOF;) {
    if (c == 0x1a) break;
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    running = execute(expand(line));
    line.clear();
  }
  // The last line may lack a line end, or be cut short by Ctrl-Z (0x1a).
  if (running && !line.empty()) running = execute(expand(line));
  std::fclose(f);
  --batch_depth_;
  return running;
}

void CommandInterpreter::run_program(const std::string& name, const std::string& args) {
  // Cleared first, so a DOS program's code does not survive a later command that runs none. Within
  // a batch file, the last program tried decides it.
  last_code_ = 0;
  const std::string dos_path = find_program(name);
  uint16_t error = 0;
  auto host = dos_path.empty() ? std::nullopt : dos_.host_path(dos_path.c_str(), &error);
  if (!host) {
    out_ << "Bad command or file name\n";
    return;
  }
  std::vector<std::string> words = host::split_arguments(args);
  const std::string upper = host::upper_ascii(dos_path);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".BAT") == 0) {
    run_batch(*host, words);
    return;
  }
  if (host::is_dos_program(*host, dos_path)) {
    // A DOS program runs in the engine, which takes DOS paths as they are.
    out_ << "Running " << host::upper_ascii(dos_path.substr(dos_path.find_last_of("\\:") + 1))
         << " in DOSBox...\n";
    out_.flush();
    CommandEngineHost engine_host(out_);
    const host::EngineOutcome outcome =
        host::run_in_engine(dos_, *host, args, host::EngineSettings::from_environment(), engine_host);
    // Only the low byte is kept, as in a DOS return code; 255 stands for a run that gave none.
    last_code_ = outcome.code ? *outcome.code & 0xFF : 255;
    return;
  }
  for (std::string& w : words) w = host::host_argument(dos_, w);
  // The child is told the DOS directory and drive map, since its host working directory alone does
  // not show them.
  std::vector<std::string> environment{"ORVANDEL_DOSDIR=" + current_directory(),
                                       "ORVANDEL_DRIVES=" + dos_.drive_map_environment()};
  for (const auto& [k, v] : variables_)
    environment.push_back((k == "PATH" ? "ORVANDEL_DOSPATH" : k) + "=" + v);
  // Text still buffered here would otherwise appear after the program's own output.
  out_.flush();
  if (!runner_(*host, words, dos_.current_host_directory(), environment))
    out_ << "Cannot run " << name << "\n";
}

}  // namespace companion
