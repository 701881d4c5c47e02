// Another program's X11 window inside ours: while the DOS engine runs, its
// top-level window (DOSBox 0.74 draws through SDL 1.2 on X11) is
// reparented into our window over the picture and gets the keyboard focus,
// so the program appears where the shell's picture was and typed keys reach
// it, with a window manager or without one.
//
// The program's windows are recognised by their _NET_WM_PID. Each one it
// maps is adopted: when it is created (before it is mapped, so no window
// manager frames it), and again whenever it turns up under the root window
// (mapped by a client that raced us, framed by a window manager, or handed
// back to the root when the window manager let it go). It is kept centred
// in the area it is given at the size it chose; if our window changes size
// the area moves with it. Focus that lands on our window meanwhile (a click
// under a window manager) is passed on to it.
//
// This talks to the X server on a connection of its own (XCB: no Xlib
// error handler, which is process-wide, is touched), so SDL's event queue
// and ours never meet.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace host::sdl {

struct EmbedArea {
  int x = 0, y = 0, w = 0, h = 0;  // in our window's coordinates
};

class X11Embed {
 public:
  // A connection to `display` (null: $DISPLAY) for our window `window`;
  // null when it cannot be made.
  static std::unique_ptr<X11Embed> connect(const char* display, uint32_t window);
  ~X11Embed();
  X11Embed(const X11Embed&) = delete;
  X11Embed& operator=(const X11Embed&) = delete;

  // The top-left corner of `area` on the screen (root coordinates), where
  // the program's window should first appear; false when unknown.
  bool screen_position(const EmbedArea& area, int* x, int* y);
  // Our window's size as the X server has it now (a window manager's
  // resize may not have reached SDL yet); false when unknown.
  bool window_size(int* w, int* h);

  // Adopts the windows of process `pid` from now until end().
  void begin(pid_t pid, const EmbedArea& area);
  // Our window's picture area changed (a resize, fullscreen).
  void set_area(const EmbedArea& area);
  // Handles what the X server reported; true when a window was adopted or
  // moved.
  bool pump();
  // Readable when the X server has something for pump().
  int fd() const;
  // True while a window of the program is inside ours.
  bool holding() const { return guest_ != 0; }
  // Stops adopting; a window of the program still inside ours is taken
  // off the screen, and the focus comes back to our window.
  void end();

 private:
  struct Connection;
  X11Embed(std::unique_ptr<Connection> connection, uint32_t window);
  bool consider(uint32_t window, uint32_t parent, bool override_redirect, bool shown);
  void adopt(uint32_t window, bool mapped);
  void centre();
  void focus_guest();

  std::unique_ptr<Connection> c_;
  uint32_t ours_;
  pid_t pid_ = 0;  // 0: not adopting
  EmbedArea area_;
  uint32_t guest_ = 0;        // the adopted window
  int guest_w_ = 0, guest_h_ = 0;
  int adoptions_ = 0;         // a cap against a window manager that keeps taking it back
  bool focused_ = false;      // the guest has been given the focus since it was mapped
  // A window taken from a window manager may be unmapped by it as it lets
  // go: shown again within this time, a few times at most.
  std::chrono::steady_clock::time_point let_go_until_{};
  int remaps_ = 0;
};

}  // namespace host::sdl
