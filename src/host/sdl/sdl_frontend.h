// The SDL2 window, inside the window module (the program reaches it through
// host/frontend.h's load_window_frontend; the window benchmark links it).
#pragma once
#include <memory>

#include "host/frontend.h"
#include "host/options.h"

namespace host {

// The window; null when no display can be opened.
std::unique_ptr<Frontend> make_sdl_frontend(const Options& options);

}  // namespace host
