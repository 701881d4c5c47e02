// Shared by the tests of windows, widgets and dialogs: a shell set up on the
// headless machine with a font whose glyphs are easy to find, distinct
// colours for every role, and the scripted front-end (scripted_input.h)
// that plays mouse and key steps while the shell's modal loops poll.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/mainloop.h"
#include "desktop/desktop.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "host/frontend.h"
#include "support/machine_fixture.h"
#include "support/scripted_input.h"

// A test font: every glyph is 8 wide with a single pixel in column 0, on the
// row given by its code modulo the cell height, so it advances 7 and each
// character can be told from its neighbours by where its pixel lies.
inline std::string test_font(int cell) {
  std::string font;
  for (int code = 33; code <= 254; ++code) {
    font += char(8);
    for (int row = 0; row < cell; ++row) font += char(row == code % cell ? 0x80 : 0);
  }
  return font;
}

// The row of a character's one pixel in the test font.
inline int glyph_row(unsigned char c) { return c % char_height; }

// Distinct colours for every role, so a pixel tells which rule painted it.
inline void distinct_colours() {
  settings.title_active_colour = 1;
  settings.title_inactive_colour = 2;
  settings.title_text_colour = 3;
  settings.window_colour = 4;
  settings.menu_colour = 5;
  settings.menu_selected_colour = 6;
  settings.menu_line_colour = 7;
  settings.menu_selected_text_colour = 8;
  settings.text_colour = 9;
  settings.frame_light_colour = 10;
  settings.frame_dark_colour = 11;
  settings.desktop_colour = 12;
  settings.field_colour = 13;
  settings.field_focus_colour = 14;
  settings.field_text_colour = 15;
  settings.list_selected_text_colour = 2;
  settings.scroll_track_colour = 3;
  settings.list_selected_colour = 5;
}

// A screen in `mode` with cell height `cell`, the test font, and optionally
// a mouse, on the fresh shell state MachineTest gives every test.
class UiTest : public MachineTest {
 protected:
  void start_shell(uint8_t mode, uint8_t cell, bool with_mouse) {
    input_ = &ScriptedInput::install(machine());
    distinct_colours();
    char_height = cell;
    set_video_mode(mode);
    write_file("FONT.FON", test_font(cell));
    load_font("FONT.FON", normal_font);
    ASSERT_NE(normal_font, nullptr);
    write_file("normal.cur", std::string(12, '\0'));  // an invisible cursor
    if (with_mouse) {
      ASSERT_NE(mouse_init(), nullptr);
    }
  }

  ScriptedInput& input() { return *input_; }

  // A window record of the test's own (not in the window list).
  Window make_window(int16_t x, int16_t y, int16_t width, int16_t height) {
    Window w{};
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.modeless = 1;
    w.focus_index = -1;
    return w;
  }

  // Runs a modal call; a call that outlives its input fails the test.
  template <class F>
  void modal(F f) {
    try {
      f();
    } catch (const InputExhausted&) {
      ADD_FAILURE() << "the modal loop was still waiting after its last input step";
    }
  }

  // Main-loop passes until every step has been played and its keys read,
  // and a few more for what they did.
  void run_plan() {
    for (int i = 0; i < 200000 && !(input_->done() && !keyboard().has_key()); ++i) main_loop_pass();
    for (int i = 0; i < 5; ++i) main_loop_pass();
  }

 private:
  ScriptedInput* input_ = nullptr;
};
