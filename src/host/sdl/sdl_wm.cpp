/*
 * Both functions first ask SDL for the native window record and go further only when it is X11;
 * the window manager test then queries the root window over SDL's own display connection.
 */
#include "host/sdl/sdl_wm.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::sdl {

bool window_manager_present(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  // With only-if-exists set, None means no client has named this atom on the server, so no manager
  // can have set the property.
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  // A missing property also returns Success, so the item count decides.
  const bool present = status == Success && data && count == 1;
  if (data) XFree(data);
  return present;
}

std::optional<uint32_t> x11_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return static_cast<uint32_t>(info.info.x11.window);
}

}  // namespace host::sdl
