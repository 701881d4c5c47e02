// The Run dialog: its controls, the editing walk through its fields (Tab,
// Enter, Esc), the hotkeys, Run and Run & close with a real program run on
// the virtual PC, and a dialog that cannot be built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "support/ui_fixture.h"
#include "ui/rundlg.h"
#include "ui/widget.h"

namespace {

// Drives the Run dialog with queued input and judges it by its widgets, the window list and a log.
// SetUp plants a shell script, REC, that appends one line for each real run, so an empty log shows
// that nothing was started. The key tests open the dialog, queue keys, then call run_plan to play
// them; only after that do they check results. A key that starts REC is followed by
// answer_key_wait, which answers the prompt shown after the program. The layout, handler and
// out-of-memory tests call the dialog code directly, without a plan.
class RunDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    start_shell(0x12, 16, false);
    // REC (an executable without extension, so DOS lists it as REC.EXE)
    // writes its working directory and arguments to RUN.LOG.
    const std::string log = host_path("RUN.LOG").string();
    write_file("REC", "#!/bin/sh\necho \"$(pwd)|$*\" >> '" + log + "'\n");
    std::filesystem::permissions(host_path("REC"), std::filesystem::perms::owner_all);
    make_dir("SUB");
  }

  std::string runs() { return read_file("RUN.LOG"); }
  std::string run_line(const std::string& dir, const std::string& args) {
    // REC logs what pwd prints, which has no trailing slash, so one left by joining an empty or
    // normalized path is stripped; the size check keeps a bare "/".
    std::string path = host_path(dir).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path + "|" + args + "\n";
  }
  // Answers the launcher's key wait once its message is on the text screen.
  void answer_key_wait() {
    // The second function is the condition and the first the action: the space is pushed only once
    // the prompt is visible. Queue this after the key that starts the program.
    input().then(
        [](host::Machine& m) { m.keyboard().push(' ', SCAN_SPACE); },
        [this](host::Machine&) {
          return text_screen().find("Press any key to return to shell.") != std::string::npos;
        });
  }
  void type_text(const std::string& text) {
    for (char c : text) input().key(c == ' ' ? std::string("SPACE") : std::string(1, c));
  }
  static const char* field(const Window* w, int i) { return w->widgets[i]->text; }
};

// Expected position of one widget, with y given for 8- and 16-pixel cells; a width of 0 means the
// width is not checked.
struct Place {
  uint16_t kind;
  int16_t x, y8, y16;
  uint16_t width;
  const char* text;
};

TEST_F(RunDialogTest, ControlsLieInTheirRowsForBothCellHeights) {
  // Rows are cell + 8 pixels apart, starting at 5: the third row is 5 + 2 * 16 = 37 for cell 8 and
  // 5 + 2 * 24 = 53 for cell 16. Literals are split after \x11 where the next letter is a hex
  // digit, which the escape would otherwise swallow.
  const Place places[] = {
      {WK_TEXT_FIELD, 110, 5, 5, 180, "EDIT.EXE"},
      {WK_TEXT_FIELD, 110, 21, 29, 180, ""},
      {WK_TEXT_FIELD, 110, 37, 53, 180, ""},
      {WK_BUTTON, 10, 53, 77, 50, "\x11Run"},
      {WK_BUTTON, 70, 53, 77, 100, "Run & \x11" "close"},
      {WK_LABEL, 5, 5, 5, 0, "\x11Program path"},
      {WK_LABEL, 5, 21, 29, 0, "\x11" "Arguments"},
      {WK_LABEL, 5, 37, 53, 0, "\x11Working directory"},
  };
  for (uint8_t cell : {8, 16}) {
    // Set before opening, because the dialog is laid out for the cell height in force at that
    // moment.
    char_height = cell;
    Window* w = run_dialog_open("EDIT.EXE");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->title, "Run program");
    EXPECT_EQ(w->width, 300);
    EXPECT_EQ(w->height, 100);
    EXPECT_FALSE(w->flags & WF_MAXIMIZABLE);
    ASSERT_EQ(w->widget_count, 8u);
    EXPECT_EQ(w->zone_count, 5u);  // the fields and buttons, in control-code order
    for (int i = 0; i < 8; ++i) {
      const Widget& g = *w->widgets[i];
      const Place& p = places[i];
      EXPECT_EQ(g.kind, p.kind) << i;
      EXPECT_EQ(g.x, p.x) << i;
      EXPECT_EQ(g.y, cell == 8 ? p.y8 : p.y16) << i;
      if (p.kind != WK_LABEL) {
        EXPECT_EQ(g.height, cell + 2) << i;
      }
      if (p.width) {
        EXPECT_EQ(g.width, p.width) << i;
      }
      EXPECT_STREQ(g.text, p.text) << i;
    }
    window_destroy(w);
  }
}

TEST_F(RunDialogTest, TabWalksTheFieldsAndTabInTheLastRunsNothing) {
  Window* w = run_dialog_open(nullptr);
  ASSERT_NE(w, nullptr);
  // The hotkey enters the path field; from there letters are text until Tab, Enter or Esc.
  input().key("p");
  type_text("REC");
  input().key("TAB");
  type_text("one two");
  input().key("TAB");
  type_text("SUB");
  input().key("TAB");
  run_plan();
  EXPECT_EQ(runs(), "");
  EXPECT_STREQ(field(w, RUN_PATH), "REC");
  EXPECT_STREQ(field(w, RUN_ARGS), "one two");
  EXPECT_STREQ(field(w, RUN_DIR), "SUB");
}

TEST_F(RunDialogTest, EnterInAFieldRunsInTheWorkingDirectoryAndTheDialogStays) {
  Window* w = run_dialog_open("REC");
  ASSERT_NE(w, nullptr);
  input().key("W");
  type_text("SUB");
  input().key("ESC");  // Esc ends editing and runs nothing
  input().key("A");
  type_text("one two");
  input().key("ENTER");
  answer_key_wait();
  run_plan();
  EXPECT_EQ(runs(), run_line("SUB", "one two"));
  ASSERT_EQ(window_count, 1u);
  EXPECT_EQ(window_list[0], w);
  EXPECT_STREQ(field(w, RUN_ARGS), "one two");
  EXPECT_EQ(video_mode, 0x12);
}

TEST_F(RunDialogTest, EscInAFieldRunsNothing) {
  Window* w = run_dialog_open("REC");
  ASSERT_NE(w, nullptr);
  input().key("a");
  type_text("x");
  input().key("ESC");
  run_plan();
  EXPECT_EQ(runs(), "");
  EXPECT_STREQ(field(w, RUN_ARGS), "x");
  EXPECT_EQ(window_count, 1u);
}

TEST_F(RunDialogTest, RRunsAndCRunsThenClosesAfterTheKeyWait) {
  Window* w = run_dialog_open("REC");
  ASSERT_NE(w, nullptr);
  input().key("r");
  answer_key_wait();
  input().key("C");
  // An empty action with a condition holds the plan at the second prompt. The condition may be
  // tried before the prompt appears, so the window count is checked only when it has.
  input().then([](host::Machine&) {},
              [this](host::Machine&) {
                // Inside the key wait of the second run the dialog still exists.
                const bool waiting =
                    text_screen().find("Press any key to return to shell.") != std::string::npos;
                if (waiting) {
                  EXPECT_EQ(window_count, 1u);
                }
                return waiting;
              });
  answer_key_wait();
  run_plan();
  const std::string one = run_line("", "");
  EXPECT_EQ(runs(), one + one);
  EXPECT_EQ(window_count, 0u);
  EXPECT_EQ(active_window, -1);
}

TEST_F(RunDialogTest, ArrowsAndOtherLettersAreUsedUpWithoutEffect) {
  Window* w = run_dialog_open("REC");
  ASSERT_NE(w, nullptr);
  input().key("DOWN");
  input().key("x");
  run_plan();
  EXPECT_EQ(runs(), "");
  EXPECT_FALSE(key_waiting());  // the scan code was read, not left behind
  EXPECT_EQ(window_count, 1u);
}

TEST_F(RunDialogTest, WindowManagerEventsPassThrough) {
  Window* w = run_dialog_open(nullptr);
  ASSERT_NE(w, nullptr);
  int16_t key = KEY_NONE;
  // Handlers receive the event code less HANDLER_BIAS, so the bias is taken off here and the plain
  // code is expected back.
  EXPECT_EQ(run_dialog_handler(w, static_cast<int16_t>(EV_CLOSE) - HANDLER_BIAS, &key), EV_CLOSE);
  EXPECT_EQ(run_dialog_handler(w, -HANDLER_BIAS, nullptr), EV_NONE);
}

TEST_F(RunDialogTest, ADialogThatCannotBeBuiltLeavesNothingBehind) {
  // Opened once before counting, so blocks that only a first opening allocates and keeps would not
  // look like leaks.
  Window* warm = run_dialog_open(nullptr);
  ASSERT_NE(warm, nullptr);
  window_destroy(warm);
  // Each round lets the failure strike one allocation later, until the dialog is built and the
  // test returns; 40 only bounds the search.
  for (unsigned n = 1; n <= 40; ++n) {
    const size_t blocks = live_blocks();
    // for the "Not enough memory." boxes
    for (int i = 0; i < 3; ++i) keyboard().push(KEY_ENTER, SCAN_ENTER);
    fail_allocation_after(n);
    Window* w = run_dialog_open("REC");
    // Switches the failure off before anything else allocates; the Enters no message box used are
    // then dropped so they cannot reach the next round.
    fail_allocation_after(0);
    keyboard().clear();
    if (w) {
      window_destroy(w);
      EXPECT_EQ(live_blocks(), blocks) << n;
      return;
    }
    EXPECT_EQ(window_count, 0u) << n;
    EXPECT_EQ(live_blocks(), blocks) << "after failing allocation " << n;
  }
  ADD_FAILURE() << "the dialog never got built";
}

}  // namespace
