// Linked into every unit test: before any test runs, HOME and the XDG
// directories point into the build tree, so no test reads or writes the
// developer's own settings, configuration file or runtime directory.
#include <cstdlib>
#include <string>

namespace {

struct TestHome {
  TestHome() {
    const std::string home = ORVANDEL_TEST_HOME;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  }
} test_home;

}  // namespace
