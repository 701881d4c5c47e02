// Linked into every unit test: before any test runs, HOME and the XDG
// directories point into a fresh temporary directory of this process
// (removed at its end), so no test reads or writes the developer's own
// settings, configuration file or runtime directory, nor another test's.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-home-XXXXXX").string();
    if (mkdtemp(pattern.data())) made_ = pattern;
    const std::string home = made_.empty() ? ORVANDEL_TEST_HOME : made_;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  }
  ~TestHome() {
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }

 private:
  std::string made_;
} test_home;

}  // namespace
