// Message boxes and the shell's DOS interrupt handlers.
//
// A message box is a window record of its own, on this function's stack,
// entered at the top of the window list for as long as it is shown and taken
// out again before message_box returns. Boxes nest (the help box, an error
// raised inside another modal loop), always last in, first out. The
// critical-error and Ctrl-Break handlers run inside DOS calls the shell
// makes, on its own stack, and use the same boxes and drawing.
#include "ui/msgbox.h"

#include <cstdio>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "core/wm.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "platform/bios.h"
#include "platform/memory.h"
#include "ui/interact.h"
#include "ui/widget.h"

InterruptHandler saved_int24_vector = nullptr;
InterruptHandler saved_int23_vector = nullptr;

namespace {

const char* const kMoveWindow = "Move window";
const char* const kCloseWindow = "Close window";

struct ButtonSpec {
  int16_t x;
  const char* caption;
};

// The answer buttons of a button set; none for numbers above the four sets.
uint8_t answer_buttons(uint16_t set, ButtonSpec out[3]) {
  switch (set) {
    case MB_OK: out[0] = {10, "OK"}; return 1;
    case MB_OK_CANCEL: out[0] = {10, "OK"}; out[1] = {70, "Cancel"}; return 2;
    case MB_YES_NO: out[0] = {10, "Yes"}; out[1] = {70, "No"}; return 2;
    case MB_YES_NO_CANCEL:
      out[0] = {10, "Yes"};
      out[1] = {70, "No"};
      out[2] = {130, "Cancel"};
      return 3;
    default: return 0;
  }
}

// The help button's place: after the answer buttons, on a 60-pixel grid.
int16_t help_button_x(uint16_t set) {
  const int16_t m = set == MB_YES_NO_CANCEL ? 2 : (set == MB_OK_CANCEL || set == MB_YES_NO) ? 1 : 0;
  return static_cast<int16_t>(60 * (m + 1) + 10);
}

void free_box_contents(Window& box) {
  mem_free(box.zones);
  mem_free(box.menu_items);
  for (uint16_t i = box.widget_count; i-- > 0;) free_widget(box.widgets[i]);
  mem_free(box.widgets);
  box.zones = nullptr;
  box.menu_items = nullptr;
  box.widgets = nullptr;
  box.widget_count = box.zone_count = 0;
}

// The top-most window that is not minimised becomes active, or none.
void activate_top_window() {
  for (uint16_t i = window_count; i-- > 0;) {
    const uint16_t index = z_order[i];
    if (!(window_list[index]->flags & WF_MINIMIZED)) {
      window_activate(static_cast<int16_t>(index), REDRAW);
      return;
    }
  }
  active_window = -1;
}

// Grows `block` to `bytes`; null (block kept) when memory is short.
void* grow(void* block, size_t bytes) {
  return block ? mem_realloc(block, bytes) : mem_alloc(bytes);
}

// Puts the box on top of the stack without activating it.
bool enter_window_list(Window* box) {
  const size_t n = window_count;
  Window** list = static_cast<Window**>(grow(window_list, (n + 1) * sizeof(Window*)));
  if (!list) return false;
  window_list = list;
  uint16_t* order = static_cast<uint16_t*>(grow(z_order, (n + 1) * sizeof(uint16_t)));
  if (!order) return false;  // the longer list block is harmless; nothing is counted
  z_order = order;
  window_list[n] = box;
  z_order[n] = static_cast<uint16_t>(n);
  ++window_count;
  return true;
}

// Takes the box out of both arrays wherever it sits, keeping the indices of
// the other windows consistent.
void leave_window_list(const Window* box) {
  uint16_t index = 0;
  while (index < window_count && window_list[index] != box) ++index;
  if (index == window_count) return;
  for (uint16_t i = index; i + 1 < window_count; ++i) window_list[i] = window_list[i + 1];
  uint16_t kept = 0;
  for (uint16_t i = 0; i < window_count; ++i) {
    const uint16_t entry = z_order[i];
    if (entry == index) continue;
    z_order[kept++] = entry > index ? static_cast<uint16_t>(entry - 1) : entry;
  }
  --window_count;
  window_list[window_count] = nullptr;
  if (active_window == static_cast<int16_t>(index)) active_window = -1;
  else if (active_window > static_cast<int16_t>(index)) --active_window;
}

// A box that could not be shown: everything freed, the screen as it was.
int16_t not_shown(Window& box) {
  free_box_contents(box);
  redraw_all();
  activate_top_window();
  cursor_update(CURSOR_SAVE);
  return MB_NOT_SHOWN;
}

void show_help(const char* help_text) {
  message_box(50, 50, 250, 50, MB_OK, MB_NO_HELP, MB_SILENT, help_text, "Info", nullptr);
}

// A click on button k arrives as the code of hit zone k; Enter answers
// with the first button.
constexpr int16_t button_code(uint16_t k) { return static_cast<int16_t>(EV_ZONE + k); }

// Waits for the answer; returns the ending code (a button's code, EV_CLOSE
// for "Close window", KEY_ESC for Esc).
int16_t run_box(Window& box, uint8_t help, const char* help_text) {
  for (;;) {
    int16_t code = EV_NONE;
    bool enter = false;
    if (mouse) code = window_mouse(&box);
    if (key_waiting()) {
      const uint8_t key = read_key();
      if (key == KEY_ENTER) {
        code = button_code(0);
        enter = true;
      } else if (key == KEY_ESC) {
        return KEY_ESC;
      } else if (key == KEY_EXTENDED) {
        const uint8_t scan = read_key();
        if (scan == SCAN_F1 && help) {
          show_help(help_text);
          continue;
        }
        if (scan == SCAN_ALT_M) code = popup_menu(&box);
      }
    }
    // The help button is the last zone. Enter answers with the first button
    // even when the only button is Help.
    if (help && !enter && code == button_code(box.zone_count) - 1) {
      show_help(help_text);
      continue;
    }
    // The system menu's entries are "Move window" (EV_MOVE) and "Close
    // window" (EV_CLOSE).
    switch (code) {
      case EV_MOVE:
        keyboard_move(&box);
        cursor_update(CURSOR_SAVE);
        break;
      case EV_CLOSE:
      case button_code(0):
      case button_code(1):
      case button_code(2):
        return code;
      case MENU_CANCELLED:  // also EV_REDRAW_ACTIVE at the end of a drag
      case MENU_OUTSIDE:
        redraw_all();
        cursor_update(CURSOR_SAVE);
        break;
      default:
        break;
    }
  }
}

}  // namespace

int16_t message_box(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t buttons,
                    uint8_t help, uint8_t beep_wanted, const char* message, const char* title,
                    const char* help_text) {
  Window box{};
  box.title = const_cast<char*>(title);
  box.x = x;
  box.y = y;
  box.width = width;
  box.height = height;
  box.modeless = 0;
  box.focus_index = -1;
  box.menu_items = static_cast<const char**>(mem_alloc(2 * sizeof(const char*)));
  if (!box.menu_items) return MB_FAILED;
  box.menu_items[0] = kMoveWindow;
  box.menu_items[1] = kCloseWindow;
  box.menu_count = 2;
  set_title_area(&box);

  const uint8_t colour = settings.text_colour;
  if (!add_label(&box, 10, 10, message, colour)) {
    free_box_contents(box);
    return MB_FAILED;
  }
  const uint16_t button_height = static_cast<uint16_t>(char_height + 2);
  ButtonSpec answers[3];
  const uint8_t count = answer_buttons(buttons, answers);
  for (uint8_t i = 0; i < count; ++i)
    if (!add_button(&box, answers[i].x, 30, 50, button_height, answers[i].caption, colour))
      return not_shown(box);
  if (help && !add_button(&box, help_button_x(buttons), 30, 60, button_height, "Help [F1]", colour))
    return not_shown(box);
  if (!enter_window_list(&box)) return not_shown(box);

  cursor_update(CURSOR_HIDE);
  draw_window(&box, ACTIVE, DRAW_WHOLE);
  cursor_update(CURSOR_SAVE);
  if (beep_wanted == 1) beep();

  // The answer: a button's number, or MB_ESC or MB_CLOSED.
  const int16_t code = run_box(box, help, help_text);

  leave_window_list(&box);
  free_box_contents(box);
  redraw_all();
  activate_top_window();
  cursor_update(CURSOR_SAVE);
  return static_cast<int16_t>(code - EV_ZONE);
}

void show_out_of_memory() {
  message_box(20, 20, 250, 50, MB_OK, MB_NO_HELP, MB_SILENT, "Not enough memory.", "Error",
              nullptr);
}

// The width of a text in the normal font: drawn off the right edge of the
// screen, where every pixel is dropped, it tells how far the pen went.
static uint16_t text_width(const char* text) {
  const int16_t start = static_cast<int16_t>(screen_width);
  return static_cast<uint16_t>(draw_text_n(start, 0, text, 0, char_height, 0xFFFF, 0).x - start);
}

void show_error(const char* message) {
  // 250 pixels wide, or wider (up to the screen) for a message that would
  // otherwise be cut: the label starts 10 pixels in and a character is drawn
  // only while the pen is 8 short of the box's edge.
  const uint16_t fit = static_cast<uint16_t>(text_width(message) + 20);
  const uint16_t room = static_cast<uint16_t>(screen_width - 40);
  const int16_t width = static_cast<int16_t>(fit > 250 ? (fit < room ? fit : room) : 250);
  message_box(20, 20, width, 50, MB_OK, MB_NO_HELP, MB_SILENT, message, "Error", nullptr);
}

void show_error_code(uint16_t code) {
  char* text = static_cast<char*>(mem_alloc(100));
  if (!text) {
    show_out_of_memory();
    return;
  }
  std::snprintf(text, 100, "Error code: %u", static_cast<unsigned>(code));
  message_box(20, 20, 150, 100, MB_OK, MB_HELP, MB_BEEP, text, "Error",
              "This dialog shows error codes.");
  mem_free(text);
}

void beep() {
  constexpr uint16_t kDivisor = 1193180 / 500;  // timer channel 2 at 500 Hz
  port_out(0x43, 0xB6);                         // channel 2, low then high byte, square wave
  port_out(0x42, static_cast<uint8_t>(kDivisor & 0xFF));
  port_out(0x42, static_cast<uint8_t>(kDivisor >> 8));
  port_out(0x61, static_cast<uint8_t>(port_in(0x61) | 0x03));
  int15_wait(12000);
  port_out(0x61, static_cast<uint8_t>(port_in(0x61) & ~0x03));
}

// --- DOS interrupt handlers ----------------------------------------------------

const char* critical_error_text(uint8_t code) {
  static const char* const kTexts[] = {
      "Write protection", "Unknown drive", "Drive not ready", "Invalid command",
      "Data", "Incorrect length of request", "Seek", "Invalid format",
      "Sector not found", "Out of paper", "Write", "Read",
      "General", nullptr, nullptr, "Inappropriate disk change",
  };
  static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 16);
  const char* text = code < 16 ? kTexts[code] : nullptr;
  return text ? text : "Unrecognised";
}

const char* critical_error_message(uint8_t ah, uint8_t al, uint8_t code) {
  static char message[100];
  static const char* const kAreas[] = {"DOS area", "FAT", "root", "file"};
  const char* access = (ah & 0x01) ? "writing" : "reading";
  const char* area = kAreas[(ah >> 1) & 0x03];
  const char* text = critical_error_text(code);
  if (ah & 0x80)
    std::snprintf(message, sizeof message, "%s %s %s %s.", text, "error while", access, area);
  else
    std::snprintf(message, sizeof message, "%s %s %s %s at device %u.", text, "error while",
                  access, area, static_cast<unsigned>(al));
  return message;
}

void critical_error_handler(InterruptFrame& frame) {
  const char* message =
      critical_error_message(frame.ah(), frame.al(), static_cast<uint8_t>(frame.di & 0xFF));
  message_box(20, 20, 350, 50, MB_OK, MB_NO_HELP, MB_BEEP, message, "Error", nullptr);
  frame.set_al(3);  // fail the call: the caller sees an ordinary DOS error
}

void break_handler(InterruptFrame& frame) {
  (void)frame;
  redraw_all();  // DOS has echoed the break mark over the graphics
  cursor_update(CURSOR_SAVE);
  push_back_key(KEY_CTRL_C);
}

void install_interrupt_handlers() {
  saved_int24_vector = dos_get_vector(0x24);
  dos_set_vector(0x24, critical_error_handler);
  saved_int23_vector = dos_get_vector(0x23);
  dos_set_vector(0x23, break_handler);
}

void restore_interrupt_vectors() {
  dos_set_vector(0x23, saved_int23_vector);
  dos_set_vector(0x24, saved_int24_vector);
}
