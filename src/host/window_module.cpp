// Loading the window front-end module (see host/frontend.h).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "host/frontend.h"

namespace host {

namespace {

// The directory of the running program, "" when it cannot be learned.
std::string program_directory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

// Where the module may be: beside the program in the build tree, then the
// installed library directory relative to the installed program.
std::vector<std::string> module_places() {
  const std::string dir = program_directory();
  if (dir.empty()) return {};
  return {dir + "/" + kWindowFrontendModule,
          dir + "/" + ORVANDEL_MODULE_DIR_FROM_BIN + "/" + kWindowFrontendModule};
}

// The entry point `name` of the module, loaded on first use and kept until
// the program ends; null with `error` saying why.
void* module_entry(const char* name, std::string* error) {
  static void* module = nullptr;
  static std::string place;
  if (!module) {
    std::string tried;
    for (const std::string& candidate : module_places()) {
      if (::access(candidate.c_str(), F_OK) == 0) {
        place = candidate;
        break;
      }
      tried += (tried.empty() ? "" : ", ") + candidate;
    }
    if (place.empty()) {
      *error = std::string("the window front-end ") + kWindowFrontendModule +
               " is not installed (looked for " +
               (tried.empty() ? std::string("it beside the program") : tried) +
               "); reinstall Orvandel, or start it with --headless";
      return nullptr;
    }
    module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      *error = "the window front-end " + place + " cannot be loaded: " + (why ? why : "unknown error");
      place.clear();
      return nullptr;
    }
  }
  void* entry = ::dlsym(module, name);
  if (!entry) *error = "the window front-end " + place + " has no " + name;
  return entry;
}

}  // namespace

std::unique_ptr<Frontend> load_window_frontend(const Options& options, std::string* error) {
  auto entry = reinterpret_cast<WindowFrontendEntry>(module_entry(kWindowFrontendEntry, error));
  return entry ? std::unique_ptr<Frontend>(entry(options)) : nullptr;
}

bool show_start_error(const std::string& message) {
  std::string error;
  auto entry = reinterpret_cast<StartErrorEntry>(module_entry(kStartErrorEntry, &error));
  return entry && entry(message);
}

}  // namespace host
