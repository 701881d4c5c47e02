// The main loop. Start reading at main_loop_pass: one pass polls the idle
// timer, the mouse and the keyboard in that order, turns what happened into
// one EventCode, lets the active window's handler see (and replace) it,
// gives every other visible window an idle call, and finally carries out
// the code's window-manager command. The loop never waits; modal loops
// (message boxes, menus, keyboard move) stop it while they run.
#include "core/mainloop.h"

#include "core/keys.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/wm.h"
#include "desktop/desktop.h"
#include "gfx/mouse.h"
#include "platform/dos.h"

#include "ui/interact.h"
#include "ui/msgbox.h"

uint16_t idle_seconds = 0;
uint8_t idle_last_second = 0;
bool redraw_requested = false;
WindowHandler clock_window_handler = nullptr;

namespace {

// The one push-back slot; -1 when empty.
int16_t pushed_back = -1;

Window* active() { return active_window >= 0 ? window_list[active_window] : nullptr; }

void tick_idle_timer() {
  if (settings.idle_limit == 0) return;
  const uint8_t second = dos_get_time().second;
  if (second == idle_last_second) return;
  idle_last_second = second;
  ++idle_seconds;
  if (idle_seconds > settings.idle_limit) start_screensaver();
}

// What the keyboard step decided.
enum class KeyStep { Dispatch, Command, Exit };

// An extended key: the window manager's keys, the desktop's keys when no
// window is active, else the scan code is pushed back for the active window.
KeyStep extended_key(uint8_t scan, EventCode& code, int16_t& key) {
  key = scan;
  switch (scan) {
    case SCAN_ALT_TAB:
      if (window_count > 0) {
        window_restore(static_cast<int16_t>(z_order[0]));
        cursor_update(CURSOR_SAVE);
      }
      return KeyStep::Dispatch;
    case SCAN_ALT_M:
      if (!active()) return KeyStep::Dispatch;
      code = popup_menu(active());
      if (code == MENU_OUTSIDE) code = MENU_CANCELLED;
      return KeyStep::Command;
    case SCAN_ALT_F4:
      if (!active()) return KeyStep::Dispatch;
      code = EV_CLOSE;
      return KeyStep::Command;
    case SCAN_ALT_F3: code = EV_MINIMIZE; return KeyStep::Command;
    case SCAN_ALT_F2: code = EV_SHOW_DESKTOP; return KeyStep::Command;
    case SCAN_ALT_F5: code = EV_TILE; return KeyStep::Command;
    case SCAN_ALT_F6: code = EV_CASCADE; return KeyStep::Command;
    default: break;
  }
  if (active()) {
    push_back_key(scan);
    key = KEY_EXTENDED;
  } else {
    cursor_update(CURSOR_HIDE);
    select_neighbour(scan);
    move_selected_item(scan);
    redraw_desktop();
    draw_minimised_row();
    cursor_update(CURSOR_SAVE);
  }
  return KeyStep::Dispatch;
}

KeyStep keyboard_step(EventCode& code, int16_t& key) {
  key = KEY_NONE;
  if (!key_waiting()) return KeyStep::Dispatch;
  idle_seconds = 0;
  const uint8_t c = read_key();
  if (c == KEY_EXTENDED) return extended_key(read_key(), code, key);
  if (c == KEY_ESC) {
    if (message_box(20, 20, 200, 50, MB_YES_NO, MB_HELP, MB_BEEP, "Exit to dos?", "Exit",
                    "Press [Yes] to exit, [No] to cancel") == 0)
      return KeyStep::Exit;
  } else if (c == KEY_ENTER && !active()) {
    code = EV_OPEN_ITEM;
  }
  key = c;
  return KeyStep::Dispatch;
}

// Every visible window's handler, from the last index to the first; the
// list and the active index are read afresh at each step, since a handler
// may close its window.
EventCode dispatch(EventCode code, int16_t& key) {
  for (uint16_t i = window_count; i-- > 0;) {
    if (i >= window_count) continue;
    Window* w = window_list[i];
    if (!w->handler || (w->flags & WF_MINIMIZED)) continue;
    if (static_cast<int16_t>(i) == active_window)
      code = w->handler(w, static_cast<int16_t>(code - HANDLER_BIAS), &key);
    else
      w->handler(w, -HANDLER_BIAS, nullptr);
  }
  return code;
}

void toggle_maximized(Window* w) {
  if (w->flags & WF_MAXIMIZED) {
    window_unmaximize(w);
    redraw_requested = true;  // after the handlers have laid the window out
  } else {
    window_maximize(w);
  }
  cursor_update(CURSOR_SAVE);
  w->flags |= WF_RESHAPED;
}

void show_desktop() {
  while (Window* w = active()) window_minimize(w);
  for (uint16_t i = window_count; i-- > 0;)
    if (is_clock_window(window_list[i])) window_restore(static_cast<int16_t>(i));
  cursor_update(CURSOR_SAVE);
}

}  // namespace

bool is_clock_window(const Window* w) {
  return clock_window_handler && w->handler == clock_window_handler;
}

bool key_waiting() { return pushed_back >= 0 || dos_key_waiting(); }

uint8_t read_key() {
  if (pushed_back >= 0) {
    const uint8_t key = static_cast<uint8_t>(pushed_back);
    pushed_back = -1;
    return key;
  }
  return dos_read_key();
}

bool push_back_key(uint8_t key) {
  if (pushed_back >= 0) return false;
  pushed_back = key;
  return true;
}

void main_loop_init() {
  pushed_back = -1;
  idle_seconds = 0;
  redraw_requested = false;
}

void carry_out_command(EventCode code) {
  Window* w = active();
  switch (code) {
    case EV_MOVE:
      if (!w) return;
      keyboard_move(w);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_CLOSE:
      if (!w) return;
      window_destroy(w);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_MAXIMIZE:
    case EV_MAXIMIZE_BOX:
      if (!w) return;
      if (w->flags & WF_MAXIMIZABLE) {
        toggle_maximized(w);
        return;
      }
      // A window without a maximise box is minimised instead.
      window_minimize(w);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_RESIZE:
      if (!w) return;
      keyboard_resize(w);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_MINIMIZE:
    case EV_MINIMIZE_BOX:
      if (!w) return;
      window_minimize(w);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_SHOW_DESKTOP:
      show_desktop();
      return;
    case EV_TILE:
      if (window_count > 0) tile_windows();
      return;
    case EV_CASCADE:
      if (window_count > 0) cascade_windows();
      return;
    case EV_REDRAW_ACTIVE:
      if (!w) return;
      draw_window(w, ACTIVE, DRAW_WHOLE);
      cursor_update(CURSOR_SAVE);
      return;
    case EV_OPEN_ITEM:
      open_selected_item();
      return;
    case EV_REDRAW_ALL:
      redraw_all();
      cursor_update(CURSOR_SAVE);
      return;
    case EV_ITEM_MOVED:
      cursor_update(CURSOR_DRAW);
      redraw_all();
      return;
    default:
      return;
  }
}

bool main_loop_pass() {
  EventCode code = EV_NONE;
  int16_t key = KEY_NONE;
  tick_idle_timer();
  if (mouse) {
    code = window_mouse(active());
    if (code == EV_REDRAW_ACTIVE) {
      cursor_update(CURSOR_DRAW);
      redraw_all();
      cursor_update(CURSOR_SAVE);
    }
  }
  switch (keyboard_step(code, key)) {
    case KeyStep::Exit:
      return false;
    case KeyStep::Command:
      carry_out_command(code);
      return true;
    case KeyStep::Dispatch:
      break;
  }
  code = dispatch(code, key);
  if (redraw_requested) {
    redraw_all();
    cursor_update(CURSOR_SAVE);
    redraw_requested = false;
  }
  carry_out_command(code);
  return true;
}

void main_loop() {
  while (main_loop_pass()) {
  }
}
