// A user's session with one window, through the real main loop on the
// headless machine: open it, move it with "Move window" and the arrow keys,
// resize it, minimise it with Alt+F3, restore it from the row with a click,
// and leave with Esc and [Yes]. A screenshot is saved at every step (into
// the test's temporary directory, or ORV_SCENARIO_SHOTS when set) so the
// session can be looked at as a person sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/mainloop.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"
#include "support/scripted_input.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

int handler_calls = 0;

// The test's application: it only lays itself out again when reshaped.
int16_t notes_handler(Window* w, int16_t code, int16_t* key) {
  ++handler_calls;
  if (key && (w->flags & WF_RESHAPED)) w->flags &= static_cast<uint8_t>(~WF_RESHAPED);
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

class WmScenarioTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The runtime files the shell reads: fonts, icons, cursor.
    const fs::path runtime(ORVANDEL_RUNTIME_DIR);
    for (const char* name : {"FONTS/VGA.FON", "normal.cur", "ICONS/WNDWDFLT.ICO"}) {
      const fs::path source = runtime / name;
      if (fs::exists(source)) {
        fs::create_directories(host_path(name).parent_path());
        fs::copy_file(source, host_path(name), fs::copy_options::overwrite_existing);
      }
    }
    settings.title_active_colour = 1;
    settings.title_inactive_colour = 8;
    settings.title_text_colour = 15;
    settings.window_colour = 7;
    settings.text_colour = 0;
    settings.frame_light_colour = 15;
    settings.frame_dark_colour = 8;
    settings.desktop_colour = 3;
    settings.field_colour = 15;
    settings.field_text_colour = 0;
    settings.list_selected_colour = 1;
    settings.list_selected_text_colour = 15;
    settings.scroll_track_colour = 8;
    settings.menu_colour = 7;
    settings.menu_selected_colour = 1;
    settings.menu_selected_text_colour = 15;
    settings.menu_line_colour = 0;
    settings.icon_label_colour = 15;
    settings.icon_selected_colour = 14;
    settings.idle_limit = 0;
    set_video_mode(0x12);
    char_height = 16;
    load_font("FONTS/VGA.FON", normal_font);
    load_font("FONTS/VGA.FON", monospace_font);
    const char* env = std::getenv("ORV_SCENARIO_SHOTS");
    shots_ = env ? fs::path(env) : host_path("shots");
    fs::create_directories(shots_);
  }
  std::string shot(const char* name) const { return (shots_ / name).string(); }

  fs::path shots_;
};

TEST_F(WmScenarioTest, OpenMoveResizeMinimiseRestoreAndExit) {
  redraw_all();
  ASSERT_NE(mouse_init(), nullptr);
  cursor_update(CURSOR_SAVE);
  cursor_update(CURSOR_DRAW);

  Window* w = window_create(60, 50, 300, 160, "Notes", MAXIMIZABLE, MINIMIZABLE, nullptr,
                            notes_handler);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(add_label(w, 10, 8, "\x11Things to do:", 0));
  char** rows = static_cast<char**>(mem_alloc(3 * sizeof(char*)));
  ASSERT_NE(rows, nullptr);
  rows[0] = mem_strdup("Back up C:\\DATA");
  rows[1] = mem_strdup("Write letters");
  rows[2] = mem_strdup("Tidy the desktop");
  ASSERT_TRUE(add_list(w, 10, 30, 200, 3 * 18 + 2, rows, 3));
  ASSERT_TRUE(add_button(w, 220, 30, 70, 20, "\x11OK", 0));
  ASSERT_TRUE(add_button(w, 220, 60, 70, 20, "\x11" "Cancel", 0));
  w->widgets[1]->selected = 1;
  cursor_update(CURSOR_HIDE);
  draw_window(w, ACTIVE, DRAW_WHOLE);

  ScriptedInput& input = ScriptedInput::install(machine());
  const int16_t start_x = w->x, start_y = w->y;
  const int16_t start_w = w->width, start_h = w->height;

  input.snapshot(shot("01-open.png"));
  // Move: the system menu's first entry, then 40 right and 20 down.
  input.key("ALT+M").snapshot(shot("02-menu.png"));
  input.key("ENTER").key("RIGHT", 40).key("DOWN", 20).snapshot(shot("03-moving.png"));
  input.key("ENTER").snapshot(shot("04-moved.png"));
  input.then([&](host::Machine&) {
    EXPECT_EQ(w->x, start_x + 40);
    EXPECT_EQ(w->y, start_y + 20);
    EXPECT_EQ(title_area->left, start_x + 40);
  });
  // Resize: the fourth entry, 60 wider and 30 taller.
  input.key("ALT+M").key("DOWN", 3).key("ENTER").key("RIGHT", 60).key("DOWN", 30);
  input.key("ENTER").snapshot(shot("05-resized.png"));
  input.then([&](host::Machine&) {
    EXPECT_EQ(w->width, start_w + 60);
    EXPECT_EQ(w->height, start_h + 30);
    EXPECT_EQ(w->flags & WF_RESHAPED, 0) << "the handler saw the reshape";
  });
  // Minimise, then restore with a click on its slot in the bottom row.
  input.key("ALT+F3").snapshot(shot("06-minimised.png"));
  input.then([&](host::Machine&) {
    EXPECT_TRUE(w->flags & WF_MINIMIZED);
    EXPECT_EQ(active_window, -1);
  });
  input.to(30, 460).settle(20).down().settle(20).up().snapshot(shot("07-restored.png"));
  input.then([&](host::Machine&) {
    EXPECT_FALSE(w->flags & WF_MINIMIZED);
    EXPECT_EQ(active_window, 0);
  });
  // Leave: the exit question, answered [Yes].
  input.key("ESC").snapshot(shot("08-exit.png"));
  input.key("ENTER");

  main_loop();

  EXPECT_TRUE(input.done()) << "the loop ended before the session did";
  EXPECT_FALSE(input.stalled()) << "the shell waited for input the session did not give";
  EXPECT_GT(handler_calls, 0);
  for (const char* name : {"01-open.png", "04-moved.png", "06-minimised.png", "08-exit.png"})
    EXPECT_TRUE(fs::exists(shots_ / name)) << name;
}

}  // namespace
