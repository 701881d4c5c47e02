// A tmpfs mounted for one test where the test may mount (as root, with the
// rights): a small one stands in for a full disk, a read-only one for a
// write-protected file system. mounted() is false where it cannot be made.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

class ScratchMount {
 public:
  ScratchMount(const std::filesystem::path& at, const std::string& options) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = geteuid() == 0 && run({"mount", "-t", "tmpfs", "-o", options, "tmpfs", at.string()});
  }
  ~ScratchMount() {
    if (mounted_) run({"umount", at_.string()});
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  // Runs the program in argv[0] (found on PATH) with these arguments and no
  // shell, so a path or option is never parsed as shell text; its output and
  // complaints go to /dev/null (where mounting is refused the test says so).
  // True when it ran and exited 0.
  static bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::filesystem::path at_;
  bool mounted_ = false;
};
