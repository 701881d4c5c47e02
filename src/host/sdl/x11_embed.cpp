#include "host/sdl/x11_embed.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace host::sdl {

namespace {

// Windows a window manager could take back and forth: past this many
// adoptions in one run we stop trying rather than fight it.
constexpr int kMaxAdoptions = 32;
constexpr auto kLetGo = std::chrono::seconds(2);
constexpr int kMaxRemaps = 3;

template <typename T>
struct Freed {
  T* p;
  explicit Freed(T* reply) : p(reply) {}
  ~Freed() { std::free(p); }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

struct X11Embed::Connection {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t pid_atom = 0;

  ~Connection() {
    if (conn) xcb_disconnect(conn);
  }

  void select(xcb_window_t window, uint32_t mask) {
    xcb_change_window_attributes(conn, window, XCB_CW_EVENT_MASK, &mask);
  }

  // The window's _NET_WM_PID; -1 when it has none.
  long pid_of(xcb_window_t window) {
    Freed<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) != 4) return -1;
    uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.p), sizeof pid);
    return static_cast<long>(pid);
  }

  xcb_window_t parent_of(xcb_window_t window) {
    Freed<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr));
    return reply ? reply->parent : 0;
  }
};

std::unique_ptr<X11Embed> X11Embed::connect(const char* display, uint32_t window) {
  auto c = std::make_unique<Connection>();
  c->conn = xcb_connect(display, nullptr);
  if (!c->conn || xcb_connection_has_error(c->conn)) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(c->conn);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return nullptr;
  c->root = screens.data->root;
  static const char kPid[] = "_NET_WM_PID";
  Freed<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      c->conn, xcb_intern_atom(c->conn, 0, sizeof kPid - 1, kPid), nullptr));
  if (!atom) return nullptr;
  c->pid_atom = atom->atom;
  // Focus given to our window while a program's window is inside it is
  // passed on (see pump()).
  c->select(window, XCB_EVENT_MASK_FOCUS_CHANGE);
  xcb_flush(c->conn);
  return std::unique_ptr<X11Embed>(new X11Embed(std::move(c), window));
}

X11Embed::X11Embed(std::unique_ptr<Connection> connection, uint32_t window)
    : c_(std::move(connection)), ours_(window) {}

X11Embed::~X11Embed() {
  if (pid_) end();
}

int X11Embed::fd() const { return xcb_get_file_descriptor(c_->conn); }

bool X11Embed::screen_position(const EmbedArea& area, int* x, int* y) {
  Freed<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
      c_->conn,
      xcb_translate_coordinates(c_->conn, ours_, c_->root, static_cast<int16_t>(area.x),
                                static_cast<int16_t>(area.y)),
      nullptr));
  if (!reply) return false;
  *x = reply->dst_x;
  *y = reply->dst_y;
  return true;
}

bool X11Embed::window_size(int* w, int* h) {
  Freed<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c_->conn, xcb_get_geometry(c_->conn, ours_), nullptr));
  if (!geometry) return false;
  *w = geometry->width;
  *h = geometry->height;
  return true;
}

void X11Embed::begin(pid_t pid, const EmbedArea& area) {
  pid_ = pid;
  area_ = area;
  guest_ = 0;
  adoptions_ = 0;
  c_->select(c_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  // Windows the program made before we looked: under the root, or one
  // level down in a window manager's frame.
  Freed<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c_->conn, xcb_query_tree(c_->conn, c_->root), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    for (int i = 0; i < count && !guest_; ++i) {
      if (consider(children[i], c_->root, false, false)) continue;
      Freed<xcb_query_tree_reply_t> frame(
          xcb_query_tree_reply(c_->conn, xcb_query_tree(c_->conn, children[i]), nullptr));
      if (!frame) continue;
      const xcb_window_t* inner = xcb_query_tree_children(frame.p);
      for (int k = 0; k < xcb_query_tree_children_length(frame.p) && !guest_; ++k)
        consider(inner[k], children[i], false, false);
    }
  }
  xcb_flush(c_->conn);
}

void X11Embed::set_area(const EmbedArea& area) {
  area_ = area;
  if (guest_) {
    centre();
    xcb_flush(c_->conn);
  }
}

// Adopts `window` when it is one of the program's own top-level windows
// outside ours. `shown` says its program has mapped it (a window manager
// framed it, or handed it back), whatever its state is now.
bool X11Embed::consider(uint32_t window, uint32_t parent, bool override_redirect, bool shown) {
  if (!pid_ || override_redirect || parent == ours_ || window == ours_) return false;
  if (c_->pid_of(window) != pid_) return false;
  Freed<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      c_->conn, xcb_get_window_attributes(c_->conn, window), nullptr));
  // Override-redirect windows (SDL 1.2's fullscreen window, menus) are
  // the program's business.
  if (!attributes || attributes->override_redirect) return false;
  adopt(window, shown || attributes->map_state != XCB_MAP_STATE_UNMAPPED);
  return true;
}

void X11Embed::adopt(uint32_t window, bool mapped) {
  if (adoptions_ >= kMaxAdoptions) return;
  ++adoptions_;
  // Its changes are reported from here on, so a size it takes after the
  // one asked for below is never missed.
  c_->select(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  Freed<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c_->conn, xcb_get_geometry(c_->conn, window), nullptr));
  if (!geometry) return;  // gone already
  guest_ = window;
  guest_w_ = geometry->width;
  guest_h_ = geometry->height;
  focused_ = false;
  xcb_reparent_window(c_->conn, window, ours_, 0, 0);
  centre();
  // A window its program has not mapped yet is left for it to map: SDL 1.2
  // waits for the MapNotify of its own XMapWindow, which a window mapped
  // already never sends. One that was on view (in a window manager's frame)
  // is mapped again, in case the window manager unmapped it on letting go.
  if (mapped) {
    xcb_map_window(c_->conn, window);
    let_go_until_ = std::chrono::steady_clock::now() + kLetGo;
    remaps_ = 0;
  }
  xcb_flush(c_->conn);
}

void X11Embed::centre() {
  const uint32_t at[2] = {static_cast<uint32_t>(area_.x + (area_.w - guest_w_) / 2),
                          static_cast<uint32_t>(area_.y + (area_.h - guest_h_) / 2)};
  xcb_configure_window(c_->conn, guest_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
}

void X11Embed::focus_guest() {
  xcb_set_input_focus(c_->conn, XCB_INPUT_FOCUS_PARENT, guest_, XCB_CURRENT_TIME);
  focused_ = true;
}

bool X11Embed::pump() {
  bool changed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(c_->conn)) {
    switch (event->response_type & 0x7F) {
      case XCB_CREATE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (pid_ && e->parent == c_->root && !e->override_redirect &&
            !consider(e->window, e->parent, e->override_redirect, false))
          // Its process id may come a moment later.
          c_->select(e->window, XCB_EVENT_MASK_PROPERTY_CHANGE);
        changed |= guest_ == e->window;
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (pid_ && e->atom == c_->pid_atom && e->window != guest_) {
          const xcb_window_t parent = c_->parent_of(e->window);
          if (parent && consider(e->window, parent, false, false)) changed = true;
        }
        break;
      }
      case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (e->event == c_->root) {
          changed |= consider(e->window, c_->root, e->override_redirect, true);
        } else if (e->window == guest_ && !focused_) {
          focus_guest();
          changed = true;
        }
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (e->event != c_->root || e->parent == ours_) break;
        // Taken into a window manager's frame, or handed back to the root:
        // either way its program had mapped it (a window manager takes no
        // other), though the window manager may have unmapped it since.
        if (e->window == guest_) guest_ = 0;
        changed |= consider(e->window, e->parent, e->override_redirect, true);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (e->window != guest_ || e->event != guest_) break;
        const int x = area_.x + (area_.w - e->width) / 2, y = area_.y + (area_.h - e->height) / 2;
        guest_w_ = e->width;
        guest_h_ = e->height;
        if (e->x != x || e->y != y) {
          centre();
          changed = true;
        }
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (e->window != guest_) break;
        focused_ = false;
        // A window manager letting go of a window we took from it may
        // unmap it (it counts the window as withdrawn): shown again.
        if (std::chrono::steady_clock::now() < let_go_until_ && remaps_ < kMaxRemaps &&
            c_->parent_of(guest_) == ours_) {
          ++remaps_;
          xcb_map_window(c_->conn, guest_);
          changed = true;
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == guest_) guest_ = 0;
        break;
      }
      case XCB_FOCUS_IN: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(event);
        // Our window itself was given the focus (not a window inside it).
        if (pid_ && guest_ && focused_ && e->event == ours_ && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            e->detail != XCB_NOTIFY_DETAIL_POINTER)
          focus_guest();
        break;
      }
      default:
        break;  // errors included: a window that went away meanwhile
    }
    std::free(event);
  }
  xcb_flush(c_->conn);
  return changed;
}

void X11Embed::end() {
  pid_ = 0;
  c_->select(c_->root, XCB_EVENT_MASK_NO_EVENT);
  if (guest_) {
    c_->select(guest_, XCB_EVENT_MASK_NO_EVENT);
    xcb_unmap_window(c_->conn, guest_);
    guest_ = 0;
  }
  xcb_set_input_focus(c_->conn, XCB_INPUT_FOCUS_PARENT, ours_, XCB_CURRENT_TIME);
  xcb_flush(c_->conn);
}

}  // namespace host::sdl
