/*
 * Gives a process a private mount namespace in which chosen subtrees are read-only. The
 * constructor orders the layers and prepares the id maps and descriptor slots ahead of the fork.
 * In the child, enter() first copies each layer's mount tree, then attaches the copies from the
 * shallowest down. A failure comes back as an errno, which sandbox_failure_message() turns into
 * text for the user.
 */
#include "host/exec/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Counts the slashes of a canonical path: "/" gives 0, "/home" 1 and "/home/dos" 2, so a directory
// sorts before whatever lies below it.
size_t depth(const std::string& path) {
  return path == "/" ? 0 : static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

// Writes `text` to a /proc file of our own.
int write_proc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const ssize_t n = ::write(fd, text.data(), text.size());
  // errno is saved before close() can change it. A short write becomes EIO, as an id map has to
  // arrive in one write.
  const int error = n == static_cast<ssize_t>(text.size()) ? 0 : n < 0 ? errno : EIO;
  ::close(fd);
  return error;
}

}  // namespace

MountSandbox::MountSandbox(std::vector<MountLayer> layers) : layers_(std::move(layers)) {
  std::stable_sort(layers_.begin(), layers_.end(), [](const MountLayer& a, const MountLayer& b) {
    return depth(a.path) < depth(b.path);
  });
  // A user namespace maps our own ids only: files keep their owners, and
  // nothing is writable that was not.
  uid_map_ = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
  // The ids are read here because inside a new, still unmapped user namespace geteuid() and
  // getegid() would give the overflow id. For id 1000 the map is "1000 1000 1": inside, outside,
  // count.
  gid_map_ = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
  trees_.assign(layers_.size(), -1);
}

bool MountSandbox::needed() const {
  return std::any_of(layers_.begin(), layers_.end(), [](const MountLayer& l) { return l.read_only; });
}

int MountSandbox::enter_as_prepare(const void* sandbox) {
  return static_cast<const MountSandbox*>(sandbox)->enter();
}

int MountSandbox::enter() const noexcept {
  if (::unshare(CLONE_NEWNS) != 0) {
    if (errno != EPERM) return errno;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return errno;
    // An unprivileged process may write gid_map only once setgroups is denied, hence the order.
    // ENOENT means the kernel has no such file and needs no denial.
    if (int e = write_proc("/proc/self/setgroups", "deny"); e && e != ENOENT) return e;
    if (int e = write_proc("/proc/self/uid_map", uid_map_)) return e;
    if (int e = write_proc("/proc/self/gid_map", gid_map_)) return e;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
  // Every layer's tree as the host has it, before any is changed: a
  // writable layer below a read-only one stays writable.
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (layers_[i].path == "/") continue;
    trees_[i] = static_cast<int>(::open_tree(AT_FDCWD, layers_[i].path.c_str(),
                                             OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE));
    if (trees_[i] < 0 && errno != ENOENT && errno != ENOTDIR) return errno;
  }
  mount_attr read_only{};
  read_only.attr_set = MOUNT_ATTR_RDONLY;
  // Shallowest first matters: a parent attached after its child would cover it. With "/" read-only
  // and "/home" writable, the root is locked first, then the copy of "/home" taken earlier goes on
  // top, still writable.
  for (size_t i = 0; i < layers_.size(); ++i) {
    const MountLayer& layer = layers_[i];
    if (layer.path == "/") {
      if (layer.read_only &&
          ::mount_setattr(AT_FDCWD, "/", AT_RECURSIVE, &read_only, sizeof read_only) != 0)
        return errno;
      continue;
    }
    if (trees_[i] < 0) continue;  // gone: nothing there to protect
    if (layer.read_only &&
        ::mount_setattr(trees_[i], "", AT_EMPTY_PATH | AT_RECURSIVE, &read_only, sizeof read_only) != 0)
      return errno;
    if (::move_mount(trees_[i], "", AT_FDCWD, layer.path.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0)
      return errno;
    ::close(trees_[i]);
    trees_[i] = -1;
  }
  return 0;
}

std::string sandbox_failure_message(int error) {
  std::string text =
      "DOS programs run in DOSBox inside a private mount namespace, so that read-only drives "
      "stay read-only there, and this system does not allow one (" +
      std::string(std::strerror(error)) + "). The program was not started.";
  if (error == EPERM || error == EACCES || error == ENOSPC)
    text += "\nUnprivileged user namespaces may be turned off (kernel.unprivileged_userns_clone, "
            "user.max_user_namespaces, or an AppArmor rule); running without read-only drives "
            "needs no namespace.";
  else if (error == ENOSYS || error == EINVAL)
    text += "\nThe kernel lacks the mount calls this needs (Linux 5.12 or later).";
  return text;
}

}  // namespace host
