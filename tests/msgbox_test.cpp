// Message boxes (answers, help, system menu, failing allocations, clean-up),
// the beep, and the critical-error and Ctrl-Break handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "host/speaker.h"
#include "support/ui_fixture.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace {

// Message boxes block until they are answered, so a test queues its keys, clicks and checks first
// and calls ask() last; the queue is then worked off while the box is open.
class MsgBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // with_mouse() is asked here and not in a constructor, so a derived fixture's override takes
    // effect.
    start_shell(0x12, 16, with_mouse());
  }
  virtual bool with_mouse() const { return true; }

  // The box used throughout: at (20, 20), 250 wide; its buttons' row lies
  // at client y 30, so on the screen at 20 + 18 + 30.
  int16_t ask(uint16_t buttons, uint8_t help = 0, uint8_t beep = 0) {
    // A value none of the tests expect, so a box that never delivers an answer fails the
    // comparison instead of passing as button 0.
    int16_t result = 12345;
    modal([&] {
      result = message_box(20, 20, 250, 60, buttons, help, beep, "Exit to dos?", "Exit",
                           "Press [Yes] to exit, [No] to cancel");
    });
    return result;
  }
  // Aims 5 pixels inside the button: client x 70 becomes the screen point (95, 73).
  void click_button_at(int client_x) { input().click(20 + client_x + 5, 20 + 18 + 30 + 5); }
  // The box on top of the window list, seen from inside its loop.
  static const Window* top() { return window_count ? window_list[window_count - 1] : nullptr; }
  // Queues the check between the inputs around it instead of checking at once. The lambda runs
  // after this function has returned, so it captures by value; title must point to text that lives
  // on, as the literals passed here do.
  void expect_top_title(const char* title, uint16_t count) {
    input().then([=](host::Machine&) {
      ASSERT_EQ(window_count, count);
      EXPECT_STREQ(top()->title, title);
    });
  }
};

struct ButtonCase {
  uint16_t set;
  int client_x;  // the button clicked
  // Counted from the left starting at 0. Buttons are 60 apart from x 10, so the one at 130 answers
  // (130 - 10) / 60 = 2.
  int16_t want;
};

TEST_F(MsgBoxTest, EachButtonAnswersWithItsPosition) {
  const ButtonCase cases[] = {
      {MB_OK, 10, 0},          {MB_OK_CANCEL, 10, 0},    {MB_OK_CANCEL, 70, 1},
      {MB_YES_NO, 10, 0},      {MB_YES_NO, 70, 1},       {MB_YES_NO_CANCEL, 10, 0},
      {MB_YES_NO_CANCEL, 70, 1}, {MB_YES_NO_CANCEL, 130, 2},
  };
  // The window list's arrays are made by the first box and kept.
  input().key("ENTER");
  ask(MB_OK);
  // Measured after the first box, so what is kept is part of the baseline and each later box has
  // to come back to exactly this count.
  const size_t blocks = live_blocks();
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " button at " << c.client_x);
    click_button_at(c.client_x);
    EXPECT_EQ(ask(c.set), c.want);
    EXPECT_EQ(window_count, 0);
    EXPECT_EQ(live_blocks(), blocks);
  }
}

// In the third case the letters and F2 come before ESC: had one of them answered the box, the
// result would not be MB_ESC.
TEST_F(MsgBoxTest, KeysAnswerEnterAndEscButNotLetters) {
  const std::vector<std::pair<std::vector<const char*>, int16_t>> cases = {
      {{"ENTER"}, 0},
      {{"ESC"}, MB_ESC},
      {{"y", "n", "F2", "ESC"}, MB_ESC},
  };
  for (const auto& [keys, want] : cases) {
    for (const char* k : keys) input().key(k);
    EXPECT_EQ(ask(MB_YES_NO_CANCEL), want) << keys[0];
  }
  // A box without answer buttons ends with Enter, also when its only
  // button is Help.
  input().key("ENTER");
  EXPECT_EQ(ask(7, 1), 0);
}

// The whole script is queued before ask() opens the question. A count of 2 means the info box lies
// over the question, so the ENTER and ESC that follow go to the info box, and a count of 1 shows
// that the question survived them. Only the last click, on No, gives the answer 1.
TEST_F(MsgBoxTest, HelpButtonAndF1ShowTheInfoBoxAndLeaveTheQuestionOpen) {
  // Yes, No, then Help in zone 2 at x 130.
  click_button_at(130);
  expect_top_title("Info", 2);
  input().key("ENTER");  // closes the help box
  expect_top_title("Exit", 1);
  input().key("F1");
  expect_top_title("Info", 2);
  input().key("ESC");
  expect_top_title("Exit", 1);
  click_button_at(70);
  EXPECT_EQ(ask(MB_YES_NO, 1), 1);
  EXPECT_EQ(window_count, 0);
}

// Help takes the next 60-pixel place after the answers: one answer puts it at 10 + 60 = 70, two at
// 130, three at 190.
TEST_F(MsgBoxTest, HelpButtonSitsAfterTheAnswerButtons) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {MB_OK, 70}, {MB_OK_CANCEL, 130}, {MB_YES_NO, 130}, {MB_YES_NO_CANCEL, 190}, {9, 70}};
  for (const auto& row : cases) {
    const uint16_t set = row.first, x = row.second;
    input().then([=](host::Machine&) {
      const Window* box = top();
      ASSERT_TRUE(box);
      const HitZone& help = box->zones[box->zone_count - 1];
      EXPECT_EQ(help.x1, x) << "set " << set;
      EXPECT_EQ(help.x2, x + 60) << "set " << set;
      EXPECT_EQ(box->modeless, 0);
      EXPECT_EQ(box->menu_count, 2);
    });
    // Queued after the check, so the box is still open when its zones are read.
    input().key("ESC");
    EXPECT_EQ(ask(set, 1), MB_ESC);
  }
}

TEST_F(MsgBoxTest, SystemMenuClosesTheBoxOrIsLeftWithEsc) {
  input().key("ALT+M");
  input().key("ESC");  // leaves the menu; the box stays
  expect_top_title("Exit", 1);
  input().key("ALT+M");
  input().key("DOWN");
  input().key("ENTER");  // "Close window"
  EXPECT_EQ(ask(MB_YES_NO), MB_CLOSED);

  // The menu box in the title bar, with the mouse.
  input().click(20 + 5, 20 + 5);
  // 41 pixels below the top of the box: 18 for the title bar, 18 more to get past the first menu
  // entry, and 5 into the second, the one DOWN reached above.
  input().click(20 + 50, 20 + 18 + 18 + 5);
  EXPECT_EQ(ask(MB_OK), MB_CLOSED);
}

TEST_F(MsgBoxTest, BeepOnlyForOne) {
  // A reference, so tones played later show up in it; the first box must leave it empty for the
  // count of 2 below to hold.
  const auto& tones = machine().speaker().tones();
  input().key("ENTER");
  ask(MB_OK, 0, 2);
  EXPECT_TRUE(tones.empty());
  input().key("ENTER");
  ask(MB_OK, 0, 1);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0], 500, 1);
  // The beep is logged as two entries, the pitch and then 0 for silence.
  EXPECT_EQ(tones[1], 0u);
  EXPECT_EQ(machine().speaker().tone(), 0u);
}

// Makes the first allocation fail, then the second and so on, until a box gets all it needs and
// ENTER answers it with 0. After every attempt the heap and the window list must be as they were
// before.
TEST_F(MsgBoxTest, FailingAllocationsShowNothingAndLeakNothing) {
  Window* below = window_create(100, 100, 200, 100, "Below", NOT_MAXIMIZABLE, NOT_MINIMIZABLE,
                                nullptr, nullptr);
  ASSERT_TRUE(below);
  const size_t blocks = live_blocks();
  std::vector<int16_t> results;
  for (unsigned n = 1; n < 40; ++n) {
    // A box that was not shown never reads its ENTER; left in the queue, that key would still be
    // there for a later box.
    keyboard().clear();
    press("ENTER");
    fail_allocation_after(n);
    const int16_t r = ask(MB_YES_NO_CANCEL, 1);
    // Disarms the failure in case the box made fewer than n allocations, so it cannot strike
    // later.
    fail_allocation_after(0);
    EXPECT_EQ(live_blocks(), blocks) << "allocation " << n;
    EXPECT_EQ(window_count, 1) << "allocation " << n;
    EXPECT_EQ(window_list[0], below);
    EXPECT_EQ(active_window, 0);
    if (r == 0) break;
    results.push_back(r);
  }
  keyboard().clear();
  // First the menu and the message (nothing built), then the buttons and the
  // window list (taken down again).
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.front(), MB_FAILED);
  EXPECT_EQ(results.back(), MB_NOT_SHOWN);
  // The results may change from MB_FAILED to MB_NOT_SHOWN but never back, since a later allocation
  // belongs to a later stage of building the box.
  for (size_t i = 1; i < results.size(); ++i)
    EXPECT_FALSE(results[i - 1] == MB_NOT_SHOWN && results[i] == MB_FAILED) << i;
  for (int16_t r : results) EXPECT_TRUE(r == MB_FAILED || r == MB_NOT_SHOWN) << r;
}

TEST_F(MsgBoxTest, TheTopMostVisibleWindowIsActiveAfterwards) {
  ASSERT_TRUE(window_create(100, 100, 200, 100, "A", NOT_MAXIMIZABLE, MINIMIZABLE, nullptr,
                            nullptr));
  ASSERT_TRUE(window_create(150, 150, 200, 100, "B", NOT_MAXIMIZABLE, MINIMIZABLE, nullptr,
                            nullptr));
  input().key("ENTER");
  ask(MB_OK);
  // active_window is an index into window_list, so 1 is B, the window created last.
  EXPECT_EQ(active_window, 1);

  // With both windows minimized there is none to activate, and closing the box has to leave
  // active_window at -1.
  window_minimize(window_list[1]);
  window_minimize(window_list[0]);
  ASSERT_EQ(active_window, -1);
  input().key("ENTER");
  ask(MB_OK);
  EXPECT_EQ(active_window, -1);
  EXPECT_EQ(window_count, 2);
}

// 65535 is the largest 16-bit code; formatted as a signed number it would read -1.
TEST_F(MsgBoxTest, ErrorCodeBoxFormatsTheCodeAndHasHelp) {
  input().then([](host::Machine&) {
    ASSERT_TRUE(top());
    EXPECT_STREQ(top()->title, "Error");
    EXPECT_STREQ(top()->widgets[0]->text, "Error code: 65535");
    EXPECT_EQ(top()->zone_count, 2);
  });
  input().key("ENTER");
  modal([] { show_error_code(65535); });
  EXPECT_EQ(window_count, 0);
}

// --- the critical-error handler ------------------------------------------------

TEST(CriticalErrorText, MessagesForEveryKindOfError) {
  struct Case {
    uint8_t code, ah, al;
    const char* want;
  };
  // In ah, bit 0 set means writing, bits 1 and 2 choose DOS area, FAT, root or file, and bit 7
  // leaves out the device number held in al. So 0x06 is binary 110: reading, file, with the device
  // named; 0x81 is writing, DOS area, without one.
  const Case cases[] = {
      {0x02, 0x04, 0, "Drive not ready error while reading root at device 0."},
      {0x00, 0x03, 1, "Write protection error while writing FAT at device 1."},
      {0x09, 0x81, 0, "Out of paper error while writing DOS area."},
      {0x0F, 0x06, 25, "Inappropriate disk change error while reading file at device 25."},
      {0x0C, 0x80, 3, "General error while reading DOS area."},
      // Codes the table does not list get a neutral text, never a read past it.
      {0x0D, 0x00, 0, "Unrecognised error while reading DOS area at device 0."},
      {0x0E, 0x80, 0, "Unrecognised error while reading DOS area."},
      {0x10, 0x80, 0, "Unrecognised error while reading DOS area."},
      {0xFF, 0xFF, 255, "Unrecognised error while writing file."},
  };
  for (const Case& c : cases) EXPECT_STREQ(critical_error_message(c.ah, c.al, c.code), c.want);
  EXPECT_STREQ(critical_error_text(0x05), "Incorrect length of request");
  EXPECT_STREQ(critical_error_text(0x0B), "Read");
}

TEST_F(MsgBoxTest, CriticalErrorShowsTheMessageAndFailsTheCall) {
  install_interrupt_handlers();
  input().then([](host::Machine&) {
    ASSERT_TRUE(top());
    EXPECT_STREQ(top()->widgets[0]->text, "Drive not ready error while reading root at device 0.");
    EXPECT_EQ(top()->width, 350);
  });
  input().key("ENTER");
  uint8_t answer = 0;
  // The first word carries ah 4 and al 0, the second the error code 2, which is the first row of
  // the table above. The answer 3 tells DOS to fail the call.
  modal([&] { answer = machine().raise_critical_error(0x0400, 0x0002); });
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(window_count, 0);
  restore_interrupt_vectors();
}

// --- Ctrl-Break ------------------------------------------------------------------

std::vector<int16_t> keys_seen;
// Records each key and then sets it to KEY_NONE, so that it counts as used up. The keys go to a
// global because a plain function pointer carries no state; a test has to clear it first.
int16_t recording_handler(Window*, int16_t code, int16_t* key) {
  if (key && *key != KEY_NONE) {
    keys_seen.push_back(*key);
    *key = KEY_NONE;
  }
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

class NoMouseMsgBoxTest : public MsgBoxTest {
  bool with_mouse() const override { return false; }
};

TEST_F(NoMouseMsgBoxTest, CtrlCRepaintsAndReachesTheActiveWindowAsThree) {
  const InterruptHandler before23 = dos_get_vector(0x23), before24 = dos_get_vector(0x24);
  install_interrupt_handlers();
  EXPECT_EQ(dos_get_vector(0x23), &break_handler);
  EXPECT_EQ(dos_get_vector(0x24), &critical_error_handler);
  keys_seen.clear();
  ASSERT_TRUE(window_create(100, 100, 200, 100, "Keys", NOT_MAXIMIZABLE, NOT_MINIMIZABLE, nullptr,
                            recording_handler));
  // The point lies outside the window, which covers x 100 to 299 and y 100 to 199, so only a
  // repaint of the desktop can remove the mark.
  put_pixel(600, 300, 1);  // a stray mark on the desktop
  press("CTRL+C");
  // Allows up to four passes for the key to arrive and stops at the first one that delivers it.
  for (int i = 0; i < 4 && keys_seen.empty(); ++i) ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(keys_seen, std::vector<int16_t>{3});
  EXPECT_EQ(pixel(600, 300), settings.desktop_colour);
  restore_interrupt_vectors();
  EXPECT_EQ(dos_get_vector(0x23), before23);
  EXPECT_EQ(dos_get_vector(0x24), before24);
}

// The second ENTER must end the move without answering the box: the check after it still finds the
// box open, one pixel right of its old x of 20.
TEST_F(NoMouseMsgBoxTest, KeyboardAloneAnswersTheBox) {
  input().key("ALT+M");
  input().key("ENTER");  // "Move window": keyboard move
  input().key("RIGHT");
  input().key("ENTER");
  input().then([](host::Machine&) { EXPECT_EQ(top()->x, 21); });
  input().key("ESC");
  EXPECT_EQ(ask(MB_OK), MB_ESC);
}

}  // namespace
