/*
 * Derives the installation's shared directory from the running executable's own path, and the
 * user's configuration and data directories from the environment. find_places hands the
 * executable's path to places_of; the two user_ functions go through xdg_directory, which falls
 * back on home_directory. Failure shows as an empty string or a default Places, which callers have
 * to test for.
 */
#include "host/places.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace host {

Places places_of(const std::string& exe) {
  namespace fs = std::filesystem;
  Places places;
  std::error_code ec;
  // The two parent steps drop the file name and its directory: /opt/x/bin/prog gives /opt/x, and
  // then /opt/x/share.
  fs::path share = fs::path(exe).parent_path().parent_path() / "share" / "orvandel";
  if (fs::is_regular_file(share / "MANIFEST", ec)) {
    places.installed = true;
    places.defaults_dir = share.lexically_normal().string();
  }
  return places;
}

Places find_places() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return places_of(exe.string());
}

std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving `found` null. pw_dir points into
  // `buffer`, so it is copied into the returned string.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return "";
}

std::string xdg_directory(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;  // relative values are to be ignored
  std::string home = home_directory();
  return home.empty() ? "" : home + "/" + fallback;
}

std::string user_config_file() {
  std::string dir = xdg_directory("XDG_CONFIG_HOME", ".config");
  return dir.empty() ? "" : dir + "/orvandel/orvandel.conf";
}

std::string user_runtime_dir() {
  std::string dir = xdg_directory("XDG_DATA_HOME", ".local/share");
  return dir.empty() ? "" : dir + "/orvandel";
}

}  // namespace host
