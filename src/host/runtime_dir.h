// The per-user runtime directory of an installed run, laid out from the
// installed defaults (PREFIX/share/orvandel) on first start and refreshed
// when the installed version changes.
//
// The installed MANIFEST lists what the installation ships: "D path" for a
// directory, "F sha256 path" for a file, after an "orvandel VERSION" line.
// The runtime directory keeps a copy of the MANIFEST it was last laid out
// from (.orvandel-installed); a start whose installed MANIFEST differs from
// that copy refreshes:
//   - the user's files (setup.ini, fileassc.dat, DESKTOP/...) are copied
//     only when missing and new to what is shipped, and never overwritten;
//   - the program's files (fonts, icons, cursor, companions, screensavers)
//     are replaced by the installed ones;
//   - program files the earlier MANIFEST listed and this one does not are
//     removed; nothing else is touched.
#pragma once
#include <string>
#include <vector>

namespace host {

struct ManifestEntry {
  bool directory = false;
  std::string path;  // relative, '/'-separated, no ".." component
};

// Parses a MANIFEST; false for a malformed one.
bool parse_manifest(const std::string& text, std::vector<ManifestEntry>& out);

// The user's own files, which a refresh creates once and never replaces.
bool is_user_file(const std::string& path);

// Lays out or refreshes `dir` from `defaults`. Returns "" or what failed.
std::string prepare_runtime(const std::string& defaults, const std::string& dir);

}  // namespace host

namespace host {

struct Options;
struct Places;

// Chooses the DOS start-up directory (`options.host_cwd`): --runtime DIR,
// else the per-user runtime directory in an installed run (laid out or
// refreshed first), else the working directory `launch_dir`. Relative
// --drive and --runtime directories are taken from `launch_dir`. Returns ""
// or what stops the start.
std::string settle_start_directory(Options& options, const Places& places, const std::string& launch_dir);

// "" when every mapped drive's directory exists and is a directory, else
// what is wrong with the first that does not ("FILE:LINE: drive D: DIR: no
// such directory" for one the configuration file mapped). A: and B: are exempt: a
// floppy drive without its folder is a drive with no disk in it.
std::string check_drive_directories(const Options& options);

}  // namespace host
