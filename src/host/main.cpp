// orvandel: the virtual PC with the shell in it. Parses the host options,
// chooses the start-up directory, opens a window (or runs headless), and
// runs the shell until it ends.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/startup.h"
#include "host/frontend.h"
#include "host/machine.h"
#include "host/options.h"
#include "host/places.h"
#include "host/runtime_dir.h"
#include "host/script.h"

namespace {

// A start that ends before the shell runs has said why on stderr; in a
// windowed run the person who started it (perhaps from a menu, with no
// terminal) sees it in a message window as well. Never in a headless run,
// where nobody may be there to close it.
int refuse_start(const std::string& message, bool windowed) {
#ifdef ORVANDEL_WITH_SDL
  if (windowed) host::show_start_error(message);
#else
  (void)message;
  (void)windowed;
#endif
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool windowed = !host::headless_asked(argc, argv);
  // An installed run reads the per-user configuration file and runs in the
  // per-user runtime directory; a build-tree run does neither by default.
  host::Places places = host::find_places();
  host::ConfigFile conf;
  if (places.installed) conf = {host::user_config_file(), true};
  host::ParseResult parsed = host::parse_options(argc, argv, conf);
  if (parsed.exit_status) {
    if (*parsed.exit_status == 2) return refuse_start(parsed.error, windowed);
    return *parsed.exit_status;
  }
  host::Options& options = parsed.options;
  std::error_code ec;
  std::string launch_dir = std::filesystem::current_path(ec).string();
  std::string start_error = host::settle_start_directory(options, places, launch_dir);
  if (start_error.empty()) start_error = host::check_drive_directories(options);
  if (!start_error.empty()) {
    std::fprintf(stderr, "orvandel: %s\n", start_error.c_str());
    return refuse_start(start_error, windowed);
  }

  std::unique_ptr<host::Machine> machine;
  try {
    machine = std::make_unique<host::Machine>(options);
  } catch (const host::ScriptError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return refuse_start(error.what(), windowed);
  }
#ifdef ORVANDEL_WITH_SDL
  if (!options.headless) {
    std::string error;
    if (auto window = host::load_window_frontend(options, &error)) {
      machine->set_frontend(std::move(window));
    } else if (!error.empty()) {
      std::fprintf(stderr, "orvandel: %s\n", error.c_str());
      return 2;
    } else {
      std::fprintf(stderr, "orvandel: no display could be opened; running headless\n");
    }
  }
#endif
  host::attach(machine.get());
  int status = machine->run(shell_main);
  std::fflush(stdout);
  host::attach(nullptr);
  return status;
}
