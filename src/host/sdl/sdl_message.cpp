// The message window of a start that failed. Started from a menu entry the
// program has no terminal, so an error on stderr alone would never be seen.
#include <SDL2/SDL.h>

#include <string>
#include <type_traits>

#include "host/frontend.h"

// What the program looks up in this module for a start that failed.
extern "C" __attribute__((visibility("default"))) bool orvandel_show_start_error(
    const std::string& message) {
  static_assert(std::is_same_v<decltype(&orvandel_show_start_error), host::StartErrorEntry>);
  // SDL shows a message box without SDL_Init, on a display connection of
  // its own (on X11 it draws the text with a core X font).
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, host::kStartErrorTitle, message.c_str(),
                                  nullptr) == 0;
}
