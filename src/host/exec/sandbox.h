// A private mount namespace for the DOS engine, in which every read-only
// directory of the drive map is mounted read-only: whatever path reaches it
// (a drive letter, a link inside a writable drive, a mount of the engine's
// own), the kernel refuses the write, as our DOS kernel does.
//
// The namespace is made in the started process, between fork and exec:
// directly where the process may (root), else inside a user namespace of
// its own that maps only the user's own ids. Mounts are made private first,
// so nothing reaches back into the host's namespace.
//
// The directories come as layers, each a subtree with one mark: a deeper
// layer decides for what lies below it (the host root read-only, the home
// below it writable, a read-only drive in the home read-only again). A
// read-only layer is its whole tree made read-only, mounts below it
// included; a writable layer is its tree as the host has it.
#pragma once
#include <string>
#include <vector>

namespace host {

struct MountLayer {
  std::string path;  // canonical
  bool read_only = false;
};

class MountSandbox {
 public:
  explicit MountSandbox(std::vector<MountLayer> layers);

  // True when there is a read-only layer: without one the sandbox changes
  // nothing and need not be made.
  bool needed() const;

  // In the child between fork and exec (system calls only, nothing
  // allocated): 0 once the namespace is in place, else the errno.
  int enter() const noexcept;
  // The same as a ProcessSpec's prepare step (its context is the sandbox).
  static int enter_as_prepare(const void* sandbox);

  // The layers as enter() applies them: shallowest first.
  const std::vector<MountLayer>& layers() const { return layers_; }

 private:
  std::vector<MountLayer> layers_;
  std::string uid_map_, gid_map_;
  mutable std::vector<int> trees_;  // one descriptor per layer, filled in the child
};

// A message for the user when enter() failed: why the program was not
// started, and what would let it start.
std::string sandbox_failure_message(int error);

}  // namespace host
