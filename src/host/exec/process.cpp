#include "host/exec/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

extern char** environ;

namespace host {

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

bool write_all(int fd, std::string_view bytes) {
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

namespace {

// What the child writes into the report pipe when it cannot run the program.
struct Report {
  int stage;
  int error;
};

// In the child, after the fork: only async-signal-safe calls from here on.
[[noreturn]] void become(const ProcessSpec& launch, char* const* argv, char* const* envp, int report,
                         pid_t owner) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The machine ignores SIGPIPE (a program that went away must not end it);
  // the program gets every default back.
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGHUP}) ::signal(sig, SIG_DFL);
  if (launch.streams == ProcessSpec::Streams::kLog) {
    // No terminal of ours, and the whole of it can be ended at once.
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = ::open(launch.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in >= 0) ::dup2(in, 0);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
  }
  if (launch.keep_fd >= 0) ::fcntl(launch.keep_fd, F_SETFD, 0);
  if (launch.keep_fd2 >= 0) ::fcntl(launch.keep_fd2, F_SETFD, 0);
  Report why{static_cast<int>(ChildProcess::Stage::kPrepare), 0};
  if (launch.prepare) why.error = launch.prepare(launch.prepare_context);
  // A program never outlives its owner: one in a session of its own (the
  // DOS engine) would otherwise run on, unseen, after the shell was killed.
  // It gets the stop signal, as from stop(); an owner already gone by now
  // means no program at all. Set after the prepare step, since entering a
  // user namespace there clears it.
  ::prctl(PR_SET_PDEATHSIG, launch.stop_signal);
  if (::getppid() != owner) ::_exit(127);
  if (why.error == 0) {
    why.stage = static_cast<int>(ChildProcess::Stage::kDirectory);
    if (launch.directory.empty() || ::chdir(launch.directory.c_str()) == 0) {
      why.stage = static_cast<int>(ChildProcess::Stage::kExec);
      ::execve(launch.program.c_str(), argv, envp);
    }
    why.error = errno;
  }
  ssize_t ignored = ::write(report, &why, sizeof why);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

bool ChildProcess::start(const ProcessSpec& launch, Failure* failure) {
  Failure none;
  if (!failure) failure = &none;
  stop();
  close_all();
  std::vector<std::string> argv_strings{launch.program};
  argv_strings.insert(argv_strings.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> env_strings = launch.environment;
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // A pipe that closes without a word means the program is running.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *failure = {Stage::kSetUp, errno};
    return false;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t owner = ::getpid();
  pid_t pid;
  if (launch.streams == ProcessSpec::Streams::kTerminal) {
    winsize size{launch.rows, launch.columns, 0, 0};
    pid = ::forkpty(&terminal_, nullptr, nullptr, &size);
  } else {
    pid = ::fork();
  }
  if (pid == 0) {
    ::close(report[0]);
    become(launch, argv.data(), envp.data(), report[1], owner);
  }
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    terminal_ = -1;
    *failure = {Stage::kSetUp, fork_error};
    return false;
  }
  pid_ = pid;
  reaped_ = false;
  status_ = -1;
  stop_signal_ = launch.stop_signal;
#ifdef SYS_pidfd_open
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  Report why{};
  ssize_t got;
  do {
    got = ::read(report[0], &why, sizeof why);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof why)) {
    wait(-1);
    while (!try_reap()) ::usleep(1000);
    close_all();
    *failure = {static_cast<Stage>(why.stage), why.error};
    return false;
  }
  if (terminal_ >= 0) ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
  return true;
}

ChildProcess::~ChildProcess() {
  stop();
  close_all();
}

void ChildProcess::close_all() {
  if (pidfd_ >= 0) ::close(pidfd_);
  if (terminal_ >= 0) ::close(terminal_);
  pidfd_ = terminal_ = -1;
}

bool ChildProcess::try_reap() {
  if (reaped_) return true;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) status_ = status;
  if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
  return reaped_;
}

void ChildProcess::wait(int milliseconds, std::initializer_list<int> also) {
  if (reaped_) return;
  pollfd fds[8];
  nfds_t n = 0;
  if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
  for (int fd : also)
    if (fd >= 0 && n < std::size(fds)) fds[n++] = {fd, POLLIN, 0};
  if (pidfd_ >= 0) {
    ::poll(fds, n, milliseconds);
    return;
  }
  // Without process descriptors (an old kernel) the end is looked for on a
  // short timer.
  if (milliseconds < 0 && n == 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    reaped_ = true;
    return;
  }
  ::poll(fds, n, milliseconds < 0 ? 20 : std::min(milliseconds, 20));
}

void ChildProcess::stop() {
  if (try_reap()) return;
  // The session it leads (a terminal's, the engine's), and the process
  // itself where it leads none.
  ::kill(-pid_, stop_signal_);
  ::kill(pid_, stop_signal_);
  for (int i = 0; i < 50 && !try_reap(); ++i) ::usleep(10000);
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
  reaped_ = true;
}

}  // namespace host
