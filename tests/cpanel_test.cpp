// The Control Panel and the New shortcut dialog: the hotkeys, the companion
// programs they start (small stand-ins here) and what the shell reads again
// afterwards, the About box, and the failures while building.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "support/ui_fixture.h"
#include "ui/cpanel.h"
#include "ui/widget.h"

namespace {

class ControlPanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    start_shell(0x12, 16, false);
    for (const char* icon : {"CPANEL", "PREFTOOL", "TYPEMAP", "LINKMAKE"})
      write_file(std::string("ICONS/") + icon + ".ICO", std::string(100, '\x0F'));
    make_dir("DESKTOP");
  }

  // A stand-in companion: a host script under the DOS name, logging its
  // name and arguments to RUN.LOG before doing `then`.
  void companion(const std::string& name, const std::string& then = "") {
    const std::string log = host_path("RUN.LOG").string();
    // The log is appended to, so two runs leave two lines. With no arguments $* is empty and the
    // line still ends in a space, as in "TYPEMAP.COM \n".
    write_file(name, "#!/bin/sh\necho \"" + name + " $*\" >> '" + log + "'\n" + then);
    std::filesystem::permissions(host_path(name), std::filesystem::perms::owner_all);
  }
  std::string runs() { return read_file("RUN.LOG"); }

  // Answers a message box once it is on top with this title and text.
  void answer_box(const char* title, const char* text) {
    input().then([](host::Machine& m) { m.keyboard().push(KEY_ENTER, SCAN_ENTER); },
                 [title, text](host::Machine&) {
                   if (!window_count) return false;
                   const Window* top = window_list[window_count - 1];
                   if (!top->title || std::strcmp(top->title, title) != 0) return false;
                   for (uint16_t i = 0; i < top->widget_count; ++i)
                     if (top->widgets[i]->text && !std::strcmp(top->widgets[i]->text, text))
                       return true;
                   return false;
                 });
  }
  static const Window* top() { return window_count ? window_list[window_count - 1] : nullptr; }
};

TEST_F(ControlPanelTest, OpensWithItsFourControls) {
  Window* w = cpanel_open();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "Control Panel");
  EXPECT_EQ(w->width, 250);
  EXPECT_EQ(w->height, 70);
  ASSERT_EQ(w->widget_count, 4u);
  EXPECT_EQ(w->zone_count, 4u);
  // A hex escape takes in every hex digit after it, so "\x11C" would read as 11C. C, F and A need
  // the split literal; N is no hex digit.
  const char* captions[] = {"\x11" "Configuration", "\x11" "File types", "\x11New shortcut",
                            "\x11" "About Orvandel"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w->widgets[i]->kind, i < 3 ? WK_ICON_BUTTON : WK_BUTTON) << i;
    EXPECT_STREQ(w->widgets[i]->text, captions[i]) << i;
  }
  EXPECT_EQ(w->widgets[3]->y, 50);
  EXPECT_EQ(w->widgets[3]->height, 18);
}

TEST_F(ControlPanelTest, ConfigurationRunsTheProgramAndReadsTheSettingsAgain) {
  // The stand-in changes the desktop colour (line 13) and the mode stays.
  std::string ini;
  for (int line = 1; line <= 23; ++line) ini += (line == 1 ? "50" : line == 13 ? "3" : "1") + std::string("\n");
  companion("PREFTOOL.COM", "printf '" + ini.substr(0, ini.size() - 1) + "\\n' > '" +
                                host_path("setup.ini").string() + "'\n");
  ASSERT_NE(cpanel_open(), nullptr);
  input().key("c");
  input().key("C");  // the upper case too, also when nothing changed
  run_plan();
  EXPECT_EQ(runs(), "PREFTOOL.COM \nPREFTOOL.COM \n");
  EXPECT_EQ(settings.desktop_colour, 3);
  EXPECT_EQ(video_mode, 18);
  EXPECT_EQ(char_height, 16);
}

TEST_F(ControlPanelTest, FileTypesRunsItsEditorAndAboutShowsTheVersion) {
  companion("TYPEMAP.COM");
  ASSERT_NE(cpanel_open(), nullptr);
  input().key("F");
  input().key("a");
  answer_box("Info", "Orvandel version 1.2");
  run_plan();
  EXPECT_EQ(runs(), "TYPEMAP.COM \n");
  EXPECT_EQ(window_count, 1u);  // the box is gone, the panel stays
}

TEST_F(ControlPanelTest, NewShortcutStartsTheEditorWithTheNameAndReloadsTheDesktop) {
  companion("LINKMAKE.COM", "printf 'REC;My app;20;90;0;' > \"$1\"\n");
  Window* panel = cpanel_open();
  ASSERT_NE(panel, nullptr);
  input().key("n");
  input().then([](host::Machine&) {
    ASSERT_EQ(window_count, 2u);
    EXPECT_STREQ(top()->title, "New shortcut");
    EXPECT_STREQ(top()->widgets[1]->text, "DESKTOP\\");
  });
  input().key("s");
  for (const char* k : {"M", "Y", "A", "P", "P", ".", "L", "N", "K"}) input().key(k);
  input().key("ENTER");
  run_plan();
  EXPECT_EQ(runs(), "LINKMAKE.COM " + host_path("DESKTOP/MYAPP.LNK").string() + "\n");
  ASSERT_EQ(shortcut_count, 1u);
  EXPECT_STREQ(shortcut_items[0].label, "My app");
  ASSERT_EQ(window_count, 1u);  // the dialog is gone, the panel stays
  EXPECT_EQ(window_list[0], panel);
}

TEST_F(ControlPanelTest, EscInTheFileNameFieldRunsNothing) {
  companion("LINKMAKE.COM");
  ASSERT_NE(new_shortcut_open(), nullptr);
  input().key("S");
  input().key("X");
  input().key("ESC");
  input().key("DOWN");  // neither window reacts to arrows or other letters
  input().key("q");
  run_plan();
  EXPECT_EQ(runs(), "");
  ASSERT_EQ(window_count, 1u);
  EXPECT_STREQ(top()->widgets[1]->text, "DESKTOP\\X");
  EXPECT_FALSE(key_waiting());
}

TEST_F(ControlPanelTest, AMissingIconFileMeansNoPanel) {
  remove_file("ICONS/TYPEMAP.ICO");
  const size_t before = window_count;
  input().key("ENTER");  // "Not enough memory."
  EXPECT_EQ(cpanel_open(), nullptr);
  EXPECT_EQ(window_count, before);
}

TEST_F(ControlPanelTest, PanelsThatCannotBeBuiltLeaveNothingBehind) {
  using Open = Window* (*)();
  for (Open open : {Open{cpanel_open}, Open{new_shortcut_open}}) {
    // Opened once first, so that anything allocated only on first use is not counted as a leak
    // below.
    Window* warm = open();
    ASSERT_NE(warm, nullptr);
    window_destroy(warm);
    bool built = false;
    // Each round fails a later allocation, until n lies past the last one and the window gets
    // built.
    for (unsigned n = 1; n <= 40 && !built; ++n) {
      const size_t blocks = live_blocks();
      for (int i = 0; i < 3; ++i) keyboard().push(KEY_ENTER, SCAN_ENTER);
      fail_allocation_after(n);
      Window* w = open();
      fail_allocation_after(0);
      // Drops the Enters no message box used, so they cannot reach the next round.
      keyboard().clear();
      if (w) {
        window_destroy(w);
        built = true;
      } else {
        EXPECT_EQ(window_count, 0u) << n;
      }
      EXPECT_EQ(live_blocks(), blocks) << "after failing allocation " << n;
    }
    EXPECT_TRUE(built);
  }
}

}  // namespace
