// The DOS engine's mount namespace: in a child that entered it, a write
// into a read-only layer fails whatever path reaches it (a link from a
// writable place included), a writable layer below it takes writes, and
// the host's own namespace is left as it was. As root (directly) and, when
// the test runs as root, also as another user (through a user namespace).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/exec/sandbox.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Probe {
  const char* what;
  std::string path;  // a file to create
  bool writable;
};

// Forks a child that (as `uid` when not -1) enters the sandbox and tries
// each probe; the child's report: 'S' skipped (the namespace cannot be
// made: errno follows), else one 'w' or 'r' per probe.
std::string run_probes(const std::vector<host::MountLayer>& layers, const std::vector<Probe>& probes,
                       int uid, const fs::path& root) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (uid >= 0 && (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)) ::_exit(3);
    // A process that changed its ids may not write its own /proc files
    // until it is dumpable again (an exec would do that).
    if (uid >= 0) ::prctl(PR_SET_DUMPABLE, 1);
    if (::access(root.c_str(), W_OK | X_OK) != 0) {
      (void)!::write(pipe_fds[1], "Sthe test's directory is closed to this user", 44);
      ::_exit(0);
    }
    // Made as the user who enters it, as the engine's is.
    const host::MountSandbox sandbox(layers);
    if (int error = sandbox.enter()) {
      char report[64];
      const int n = std::snprintf(report, sizeof report, "S%s", std::strerror(error));
      (void)!::write(pipe_fds[1], report, static_cast<size_t>(n));
      ::_exit(0);
    }
    for (const Probe& probe : probes) {
      const int fd = ::open(probe.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const char mark = fd >= 0 ? 'w' : errno == EROFS ? 'r' : '?';
      if (fd >= 0) ::close(fd);
      (void)!::write(pipe_fds[1], &mark, 1);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[128];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return report;
}

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(dir_.path());
    for (const char* d : {"ro", "ro/hole", "ro/hole/deeper", "plain"}) fs::create_directories(root_ / d);
    fs::create_directory_symlink(root_ / "ro", root_ / "plain" / "link");
    // Open to everyone, so another user's writes fail only where the
    // sandbox says so.
    for (const char* d : {"", "ro", "ro/hole", "ro/hole/deeper", "plain"})
      fs::permissions(root_ / d, fs::perms::all);
  }

  std::vector<host::MountLayer> layers() const {
    return {{(root_ / "ro/hole/deeper").string(), true},
            {(root_ / "ro").string(), true},
            {(root_ / "ro/hole").string(), false}};
  }

  std::vector<Probe> probes() const {
    return {
        {"the read-only layer", (root_ / "ro/a").string(), false},
        {"a writable layer inside it", (root_ / "ro/hole/b").string(), true},
        {"a read-only layer inside that", (root_ / "ro/hole/deeper/c").string(), false},
        {"a link from outside into the read-only layer", (root_ / "plain/link/d").string(), false},
        {"outside every layer", (root_ / "plain/e").string(), true},
    };
  }

  void expect_as(int uid) {
    const std::vector<Probe> list = probes();
    const std::string report = run_probes(layers(), list, uid, root_);
    if (!report.empty() && report[0] == 'S') GTEST_SKIP() << "no mount namespace here: " << report.substr(1);
    ASSERT_EQ(report.size(), list.size()) << report;
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(report[i], list[i].writable ? 'w' : 'r') << list[i].what << " (uid " << uid << ")";
    // Our own namespace never changed.
    const std::string ours = (root_ / "ro/ours").string();
    const int fd = ::open(ours.c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(fd, 0) << "the host's namespace became read-only";
    if (fd >= 0) ::close(fd);
  }

  testing_support::TempDir dir_;
  fs::path root_;
};

TEST_F(SandboxTest, ReadOnlyLayersHoldThroughEveryPathAndDeeperLayersDecide) {
  expect_as(-1);
}

TEST_F(SandboxTest, TheSameForAnotherUserThroughAUserNamespace) {
  if (::geteuid() != 0) {
    expect_as(-1);  // we are that other user
    return;
  }
  expect_as(65534);
}

TEST(Sandbox, NeededOnlyWithAReadOnlyLayer) {
  EXPECT_FALSE(host::MountSandbox({}).needed());
  EXPECT_FALSE(host::MountSandbox({{"/tmp", false}}).needed());
  EXPECT_TRUE(host::MountSandbox({{"/tmp", false}, {"/tmp/x", true}}).needed());
  // Shallowest first, whatever order they came in.
  const host::MountSandbox sorted({{"/a/b/c", true}, {"/", true}, {"/a", false}});
  ASSERT_EQ(sorted.layers().size(), 3u);
  EXPECT_EQ(sorted.layers()[0].path, "/");
  EXPECT_EQ(sorted.layers()[1].path, "/a");
  EXPECT_EQ(sorted.layers()[2].path, "/a/b/c");
}

}  // namespace
