// The DOS engine as the user has it: which files it runs, which binary,
// how it is shown, and its configuration file.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace host {

// True for a host file the engine runs: it starts with "MZ" (or "ZM"), or
// its DOS name ends in .COM and it is neither an ELF file nor a #! script.
bool is_dos_program(const std::string& host_path, const std::string& dos_name);

// The engine binary and how it is shown.
struct EngineSettings {
  std::string binary = "dosbox";  // a name looked up on the host PATH, or a path
  bool headless = false;          // SDL's dummy video and audio drivers, no sound
  int time_limit_seconds = 0;     // 0 = none (scripted runs set one)

  // For companions: what the program runner put in their environment
  // (ORVANDEL_DOS_ENGINE, ORVANDEL_HEADLESS, ORVANDEL_ENGINE_LIMIT).
  static EngineSettings from_environment();
  // Those variables, for a started program's environment.
  std::vector<std::string> environment() const;
};

// Where the engine's window is to appear: our picture area on the screen
// (its top-left corner in screen pixels) and its size.
struct EnginePlace {
  int x = 0, y = 0, width = 0, height = 0;
};

// $XDG_CONFIG_HOME/orvandel/dosbox.conf ($HOME/.config when unset).
std::string engine_config_path();
// Writes the default configuration when there is none. False (with a
// reason) when it is missing and cannot be written.
bool ensure_engine_config(const std::string& path, std::string* error);

// The engine binary as a path, searched along the host PATH; null when it
// is not there or not executable.
std::optional<std::string> find_engine(const std::string& binary);

}  // namespace host
