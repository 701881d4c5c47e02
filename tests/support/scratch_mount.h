// A tmpfs mounted for one test where the test may mount (as root, with the
// rights): a small one stands in for a full disk, a read-only one for a
// write-protected file system. mounted() is false where it cannot be made.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchMount {
 public:
  ScratchMount(const std::filesystem::path& at, const std::string& options) : at_(at) {
    std::filesystem::create_directories(at);
    const std::string command = "mount -t tmpfs -o '" + options + "' tmpfs '" + at.string() + "' 2>/dev/null";
    mounted_ = geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) std::system(("umount '" + at_.string() + "'").c_str());
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};
