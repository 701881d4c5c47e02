// The command interpreter's work, apart from the terminal: one command line
// at a time against the DOS kernel, output to a stream, programs started
// through a runner the caller gives (the real one forks, tests record).
//
// Built-ins: DIR, CD (CHDIR), TYPE, ECHO, VER, CLS, EXIT, SET, and X: to
// change drives. Anything else is a program: a name with a path is taken as
// it is, a bare name is looked for in the current directory and then along
// PATH, NAME.COM before NAME.EXE before NAME.BAT. Batch files run here, line
// by line; DOS programs run in the DOS engine (host/exec/dos_engine.h).
#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/dos/kernel.h"

namespace companion {

// Starts a host program with arguments in a host directory and waits;
// `environment` holds NAME=VALUE strings to add. Returns false when it
// could not be started.
using ProgramRunner = std::function<bool(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const std::string& directory,
                                         const std::vector<std::string>& environment)>;

// Forks and execs, waiting for the child.
bool run_host_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::vector<std::string>& environment);

class CommandInterpreter {
 public:
  CommandInterpreter(host::DosKernel& dos, std::ostream& out, ProgramRunner runner);

  // Runs one command line; false after EXIT.
  bool execute(const std::string& line);
  // "C:\DOS>"
  std::string prompt();
  // The DOS form of the current directory ("C:\DOS").
  std::string current_directory();
  // The return code of the last DOS program run (255 when it could not be
  // learned); 0 after anything else.
  int last_code() const { return last_code_; }

 private:
  void dir(const std::string& args);
  void cd(const std::string& args);
  void type(const std::string& args);
  void set(const std::string& args);
  bool run_batch(const std::string& host_path, const std::vector<std::string>& args);
  void run_program(const std::string& name, const std::string& args);
  // The DOS path of the program to run, or "" when there is none.
  std::string find_program(const std::string& name);
  bool exists_as_file(const std::string& dos_path);

  host::DosKernel& dos_;
  std::ostream& out_;
  ProgramRunner runner_;
  std::map<std::string, std::string> variables_;  // SET, upper-case names
  int batch_depth_ = 0;
  int last_code_ = 0;
};

}  // namespace companion
