// shell_reset after a shell has been brought up and used: every global is
// back at the value it has when the program is loaded, so a later start-up
// (or test) cannot see what an earlier one left.
#include <gtest/gtest.h>

#include <cstring>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/reset.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "gfx/draw.h"
#include "gfx/icon.h"
#include "gfx/mouse.h"
#include "gfx/text.h"
#include "gfx/video.h"
#include "support/desktop_fixture.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"

namespace {

int16_t idle_handler(Window*, int16_t code, int16_t*) {
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

class ShellResetTest : public DesktopFixture {
 protected:
  bool with_mouse() const override { return true; }
};

TEST_F(ShellResetTest, EveryGlobalIsBackAtItsStartValue) {
  // A used shell: VGA settings, fonts, icon, mouse, windows, desktop
  // tables, a clipboard entry, a pushed-back key and a drag in progress.
  write_file("setup.ini", "50\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n"
                          "19\n20\n30\nSAVER.EXE\n");
  read_settings();
  ASSERT_EQ(char_height, 16);
  load_font("FONT.FON", monospace_font);
  path_env = "C:\\BIN";
  install_interrupt_handlers();
  ASSERT_TRUE(init_builtin_items());
  selected_item = 2;
  ASSERT_NE(window_create(-1, -1, 200, 120, "W", MAXIMIZABLE, MINIMIZABLE, nullptr,
                          idle_handler),
            nullptr);
  ASSERT_TRUE(clipboard_set("C:\\", "A.TXT", CLIP_CUT));
  fs_changed = 1;
  saved_drive = 3;
  idle_seconds = 5;
  idle_last_second = 7;
  redraw_requested = true;
  clock_window_handler = idle_handler;
  ASSERT_TRUE(push_back_key('q'));
  drag_outline(10, 10, 50, 40, OUTLINE_BEGIN);

  shell_reset();

  EXPECT_EQ(settings.mode_setting, 6);
  EXPECT_EQ(settings.desktop_colour, 255);
  EXPECT_EQ(settings.idle_limit, 0);
  EXPECT_STREQ(settings.saver_name, "");
  EXPECT_EQ(char_height, 8);
  EXPECT_STREQ(normal_font_name, "FONTS/CGA.FON");
  EXPECT_STREQ(monospace_font_name, "FONTS/CGAMON.FON");
  EXPECT_EQ(path_env, nullptr);

  EXPECT_EQ(window_list, nullptr);
  EXPECT_EQ(window_count, 0);
  EXPECT_EQ(z_order, nullptr);
  EXPECT_EQ(active_window, -1);
  EXPECT_EQ(cascade_x, 40);
  EXPECT_EQ(cascade_y, 40);
  EXPECT_EQ(idle_seconds, 0);
  EXPECT_EQ(idle_last_second, 0);
  EXPECT_FALSE(redraw_requested);
  EXPECT_EQ(clock_window_handler, nullptr);
  EXPECT_FALSE(key_waiting()) << "the push-back slot is empty again";

  EXPECT_EQ(video_mode, 0);
  EXPECT_EQ(screen_width, 640);
  EXPECT_EQ(screen_height, 200);
  EXPECT_EQ(video_memory.segment, 0xA000);
  EXPECT_EQ(planar_state, 0xFFFF);
  EXPECT_EQ(normal_font, nullptr);
  EXPECT_EQ(monospace_font, nullptr);
  EXPECT_EQ(default_icon, nullptr);
  EXPECT_EQ(mouse, nullptr);
  EXPECT_EQ(title_area, nullptr);

  EXPECT_EQ(saved_drive, 0);
  EXPECT_EQ(saved_int24_vector, nullptr);
  EXPECT_EQ(saved_int23_vector, nullptr);

  EXPECT_EQ(builtin_items, nullptr);
  EXPECT_EQ(shortcut_items, nullptr);
  EXPECT_EQ(builtin_count, 0);
  EXPECT_EQ(shortcut_count, 0);
  EXPECT_EQ(selected_item, 0);

  EXPECT_EQ(clip_mode, CLIP_EMPTY);
  EXPECT_STREQ(clip_path, "");
  EXPECT_STREQ(clip_name, "");
  EXPECT_EQ(fs_changed, 0);
}

}  // namespace
