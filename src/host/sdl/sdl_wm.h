// Whether a window manager looks after the window. Fullscreen on X11 is a
// request to the window manager; with none running (a bare X server, a
// kiosk) nobody carries it out, and SDL's idea of the window's size no
// longer matches the window. The front-end then covers the display itself.
#pragma once
#include <cstdint>
#include <optional>

struct SDL_Window;

namespace host::sdl {

// True on X11 when a window manager announces itself on the root window
// (EWMH's _NET_SUPPORTING_WM_CHECK); true on every other video system,
// whose compositor does fullscreen itself.
bool window_manager_present(SDL_Window* window);

// The window's X11 id when SDL shows it through X11.
std::optional<uint32_t> x11_window(SDL_Window* window);

}  // namespace host::sdl
