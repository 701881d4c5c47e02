/*
 * Asks SDL for the window's native handle and takes the socket of its X11 display connection from
 * it.
 */
#include "host/sdl/sdl_input_fd.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace host::sdl {

int input_descriptor(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before it fills `info`, so it must be set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

}  // namespace host::sdl
