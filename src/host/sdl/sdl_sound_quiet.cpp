// ALSA is reached the way SDL reaches it, by its soname: dlopen hands back
// the copy already in the process (SDL links or loads it), so the handler
// set here is the one SDL's calls report through. Loading it ourselves
// keeps ALSA's headers and library out of the build and the package's
// dependencies, and costs nothing until a window's speaker first sounds.
// The handle is never closed, so the library and its handler stay.
#include "host/sdl/sdl_sound_quiet.h"

#include <dlfcn.h>

namespace host::sdl {

namespace {

// snd_lib_error_handler_t and snd_lib_error_set_handler, as <alsa/error.h>
// declares them.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_libraries() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA here: nothing of it can speak
  auto set_handler = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(&drop_alsa_message);
}

}  // namespace host::sdl
