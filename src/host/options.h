// Host options of the virtual PC (never the shell's: the shell reads none).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct DriveOption {
  char letter;           // 'A'..'Z'
  std::string host_dir;  // host directory the drive's root maps to
  bool read_only = false;  // X=HOSTDIR:ro
  // The default C: (no mapping asked for it): read-only except below the
  // `writable` host directories (canonical). Only a companion's drive map
  // from its environment carries one; the kernel makes its own otherwise.
  bool default_map = false;
  std::vector<std::string> writable;
  std::string origin;      // "FILE:LINE" when the configuration file mapped it, "" else
};

struct Options {
  bool headless = false;
  std::string script;                 // --script FILE
  int scale = 0;                      // --scale N (0 = fit the host screen)
  bool fullscreen = false;
  bool opengl = false;                // --opengl: the window drawn through OpenGL
  bool no_mouse = false;              // --no-mouse: no int 33h driver
  bool capture_mouse = false;         // --capture-mouse: relative motion
  std::vector<DriveOption> drives;    // --drive X=HOSTDIR
  std::optional<std::string> path;    // --path DOSPATH
  std::optional<std::string> clock;   // --clock "YYYY-MM-DD HH:MM:SS": virtual clock
  std::string dos_engine;             // --dos-engine PATH ("" = dosbox)
  int dos_engine_limit = 0;           // --dos-engine-limit SECONDS (0: 60 in scripted runs, else none)
  size_t near_heap = 0;               // --near-heap BYTES (0 = default)
  size_t far_heap = 0;                // --far-heap BYTES (0 = default)
  std::string runtime_dir;            // --runtime DIR ("" = the usual one)
  std::string conf;                   // --conf FILE: the configuration file read
  bool trash = true;                  // --trash no: the shell's deletes are permanent
  std::string host_cwd;               // the DOS start-up directory (filled at start)
  // The host directory the default C: stands on, "" for the host root. No
  // option sets it: tests put the default drive map on a temporary tree.
  std::string default_c_root;
};

// The configuration file read when the command line names none: installed
// runs read (and first write) the per-user one, build-tree runs none.
struct ConfigFile {
  std::string path;     // "" = no configuration file by default
  bool create = false;  // write the commented default there when it is missing
};

// Parses argv over the configuration file (--conf FILE, else `default_conf`).
// On --help/--version prints and sets `exit_status` to 0; on a bad option
// prints a clear error and usage to stderr, on a bad configuration line the
// file and line, sets it to 2 and keeps the message in `error`.
struct ParseResult {
  Options options;
  std::optional<int> exit_status;
  std::string error;  // what ended the start, without the program's name
};
ParseResult parse_options(int argc, char** argv, const ConfigFile& default_conf = {});

// True when the command line may ask for a headless run: "--headless"
// anywhere in it, even where it would be another option's value or after a
// bad option. A start that fails then shows no window, which nobody might
// be there to close.
bool headless_asked(int argc, char** argv);

// The commented configuration file an installed run writes on first start.
extern const char* const kDefaultConfigText;

}  // namespace host
