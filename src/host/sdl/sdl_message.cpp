// The message window of a start that failed. Started from a menu entry the
// program has no terminal, so an error on stderr alone would never be seen.
#include <SDL2/SDL.h>

#include "host/frontend.h"

namespace host {

bool show_start_error(const std::string& message) {
  // SDL shows a message box without SDL_Init, on a display connection of
  // its own (on X11 it draws the text with a core X font).
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kStartErrorTitle, message.c_str(),
                                  nullptr) == 0;
}

}  // namespace host
