// Where the program finds its files and the user's: an installed program
// (PREFIX/bin/orvandel beside PREFIX/share/orvandel) or one in a build tree,
// and the per-user directories of the XDG base directory rules.
#pragma once
#include <string>

namespace host {

struct Places {
  // True when the program runs from an installation: its directory's
  // ../share/orvandel holds the installed runtime defaults and their MANIFEST.
  bool installed = false;
  std::string defaults_dir;  // PREFIX/share/orvandel of an installed run
};

// Looks beside the running executable (/proc/self/exe).
Places find_places();
// The same for an executable at `exe` (a host path).
Places places_of(const std::string& exe);

// $HOME, else the password database's entry; "" when neither knows one.
std::string home_directory();

// An XDG base directory: the variable when it holds an absolute path, else
// HOME/`fallback` ("" when there is no home either).
std::string xdg_directory(const char* variable, const char* fallback);

// $XDG_CONFIG_HOME/orvandel/orvandel.conf and $XDG_DATA_HOME/orvandel.
std::string user_config_file();
std::string user_runtime_dir();

}  // namespace host
