// The descriptor behind a window's host input, apart from the front-end so
// that the window system's headers (X11 macros) stay out of it.
#pragma once

struct SDL_Window;

namespace host::sdl {

// The X connection of `window`, which is readable when input arrives; -1
// on other video drivers.
int input_descriptor(SDL_Window* window);

}  // namespace host::sdl
