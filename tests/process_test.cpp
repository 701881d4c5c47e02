// The owner of a started process: what a failed start reports, the wait on
// the process beside other descriptors, and a stop that ends the whole
// session with the first signal asked for.
#include "host/exec/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// True while the process is there and no zombie (whoever reaps orphans
// here may take a while).
bool running(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

host::ProcessSpec shell(const std::string& script, const fs::path& directory) {
  host::ProcessSpec launch;
  launch.program = "/bin/sh";
  launch.arguments = {"-c", script};
  launch.environment = host::program_environment({});
  launch.directory = directory.string();
  return launch;
}

TEST(ChildProcess, StartFailuresSayWhereTheyFailed) {
  testing_support::TempDir dir;
  struct Case {
    const char* what;
    std::string program, directory;
    host::ChildProcess::Stage stage;
    int error;
  };
  const Case cases[] = {
      {"no directory", "/bin/sh", (dir.path() / "none").string(), host::ChildProcess::Stage::kDirectory, ENOENT},
      {"no program", (dir.path() / "none").string(), "", host::ChildProcess::Stage::kExec, ENOENT},
      {"a directory as program", dir.path().string(), "", host::ChildProcess::Stage::kExec, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::ProcessSpec launch;
    launch.program = c.program;
    launch.directory = c.directory;
    host::ChildProcess child;
    host::ChildProcess::Failure failure;
    EXPECT_FALSE(child.start(launch, &failure));
    EXPECT_EQ(failure.stage, c.stage);
    EXPECT_EQ(failure.error, c.error);
    EXPECT_TRUE(child.try_reap());  // nothing left running
  }
}

TEST(ChildProcess, RunsInItsDirectoryWithItsLogAndStatus) {
  testing_support::TempDir dir;
  host::ProcessSpec launch = shell("pwd; echo oops >&2; exit 7", dir.path());
  launch.streams = host::ProcessSpec::Streams::kLog;
  launch.log = (dir.path() / "log").string();
  host::ChildProcess child;
  ASSERT_TRUE(child.start(launch, nullptr));
  while (!child.try_reap()) child.wait(-1);
  ASSERT_TRUE(WIFEXITED(child.status()));
  EXPECT_EQ(WEXITSTATUS(child.status()), 7);
  EXPECT_EQ(read_text(dir.path() / "log"), fs::canonical(dir.path()).string());
}

// The stop signal reaches the process (a terminal's SIGHUP here, which it
// answers) and what it started in its session; a process that ignores it
// is killed after the grace.
TEST(ChildProcess, StopEndsTheSessionWithItsFirstSignal) {
  testing_support::TempDir dir;
  host::ProcessSpec launch = shell("sleep 30 & echo $! > sleeper; trap 'exit 5' HUP; echo > ready; wait",
                                 dir.path());
  launch.streams = host::ProcessSpec::Streams::kLog;
  launch.log = (dir.path() / "log").string();
  launch.stop_signal = SIGHUP;
  host::ChildProcess child;
  ASSERT_TRUE(child.start(launch, nullptr));
  while (!fs::exists(dir.path() / "ready")) child.wait(10);
  child.stop();
  ASSERT_TRUE(child.try_reap());
  ASSERT_TRUE(WIFEXITED(child.status()));
  EXPECT_EQ(WEXITSTATUS(child.status()), 5);
  const std::string sleeper = read_text(dir.path() / "sleeper");
  ASSERT_FALSE(sleeper.empty());
  for (int i = 0; i < 100 && running(sleeper); ++i) ::usleep(10000);
  EXPECT_FALSE(running(sleeper));

  host::ChildProcess stubborn;
  launch = shell("trap '' TERM; echo > ready2; while :; do sleep 1; done", dir.path());
  launch.streams = host::ProcessSpec::Streams::kLog;
  launch.log = (dir.path() / "log2").string();
  ASSERT_TRUE(stubborn.start(launch, nullptr));
  while (!fs::exists(dir.path() / "ready2")) stubborn.wait(10);
  stubborn.stop();
  ASSERT_TRUE(WIFSIGNALED(stubborn.status()));
  EXPECT_EQ(WTERMSIG(stubborn.status()), SIGKILL);
}

// An owner killed without a word (no stop(), no destructor) takes its
// program with it: a DOS engine in a session of its own must not run on,
// unseen, after the shell is gone.
TEST(ChildProcess, AProgramEndsWithItsKilledOwner) {
  testing_support::TempDir dir;
  const pid_t owner = ::fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    host::ProcessSpec launch = shell("echo $$ > pid.tmp; mv pid.tmp pid; exec sleep 30", dir.path());
    launch.streams = host::ProcessSpec::Streams::kLog;
    launch.log = (dir.path() / "log").string();
    static host::ChildProcess child;  // never destroyed: the kill is the owner's end
    if (!child.start(launch, nullptr)) ::_exit(1);
    while (!fs::exists(dir.path() / "pid")) child.wait(10);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(owner, &status, 0), owner);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the owner could not start its program";
  const std::string program = read_text(dir.path() / "pid");
  ASSERT_FALSE(program.empty());
  for (int i = 0; i < 500 && running(program); ++i) ::usleep(10000);
  EXPECT_FALSE(running(program));
}

// A program on a terminal: its output arrives there, and the wait wakes
// for the terminal as well as for the end.
TEST(ChildProcess, TerminalCarriesTheOutput) {
  testing_support::TempDir dir;
  host::ProcessSpec launch = shell("printf 'rows %s' \"$(stty size)\"", dir.path());
  launch.streams = host::ProcessSpec::Streams::kTerminal;
  launch.rows = 25;
  launch.columns = 80;
  host::ChildProcess child;
  ASSERT_TRUE(child.start(launch, nullptr));
  ASSERT_GE(child.terminal(), 0);
  std::string seen;
  char buffer[256];
  while (seen.find("rows 25 80") == std::string::npos) {
    child.wait(1000, {child.terminal()});
    const ssize_t n = ::read(child.terminal(), buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (n < 0 && errno != EAGAIN)) break;
  }
  EXPECT_NE(seen.find("rows 25 80"), std::string::npos) << seen;
  while (!child.try_reap()) child.wait(-1);
  EXPECT_EQ(child.status(), 0);
}

}  // namespace
