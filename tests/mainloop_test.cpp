// The main loop's pass: the order of its steps, the keyboard's window-manager
// keys, the dispatch to the handlers and the commands of the event codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "core/mainloop.h"
#include "core/settings.h"
#include "core/window.h"
#include "gfx/mouse.h"
#include "gfx/video.h"
#include "support/machine_fixture.h"

namespace {

// One handler call as it arrived. has_key tells a null key pointer from a key word holding
// KEY_NONE, since key alone reads the same for both.
struct Call {
  Window* window;
  int16_t code;
  int16_t key;  // KEY_NONE also when no key word was passed
  bool has_key;
  int16_t next_key;  // what read_key gave inside the handler, -1 when not asked
};

// Filled in the order of the calls, so a test can check the order of dispatch as well. These are
// globals because a window handler is a plain function.
std::vector<Call> calls;
// What the next call of the active window's handler returns (else its code
// passed on unchanged), and whether it reads a pushed-back key.
int16_t next_result = INT16_MIN;
// Stays set until the next SetUp, unlike next_result and destroy_self, which the recorder clears
// when it uses them.
bool read_extended = false;
bool destroy_self = false;

// Records the call first and then plays the part the test has set up. Only a call with a key word
// uses up a scripted result, so a background window cannot take one meant for the active window.
int16_t recorder(Window* w, int16_t code, int16_t* key) {
  Call c{w, code, static_cast<int16_t>(key ? *key : int16_t{KEY_NONE}), key != nullptr, -1};
  // Reads the scan code that the main loop has pushed back, as a real handler does for an extended
  // key, and marks the key as used.
  if (key && *key == KEY_EXTENDED && read_extended) {
    c.next_key = read_key();
    *key = KEY_NONE;
  }
  calls.push_back(c);
  if (!key) return code;
  if (destroy_self) {
    // Cleared before the window goes, so that one request closes one window.
    destroy_self = false;
    window_destroy(w);
    return -101;
  }
  if (next_result != INT16_MIN) {
    const int16_t r = next_result;
    next_result = INT16_MIN;
    return r;
  }
  // The loop passes in the event code less HANDLER_BIAS, and adding it back means no change.
  // Without an event -HANDLER_BIAS comes in and 0 goes back.
  return static_cast<int16_t>(code + HANDLER_BIAS);
}

// A second handler standing in for the clock's.
int16_t clock_stand_in(Window* w, int16_t code, int16_t* key) { return recorder(w, code, key); }

// Runs single passes of the main loop on a machine without a mouse, so that the keys and the clock
// are the only input.
class MainLoopTest : public MachineTest {
 protected:
  void configure(host::Options& options) override { options.no_mouse = true; }
  void SetUp() override {
    MachineTest::SetUp();
    set_video_mode(0x12);
    char_height = 16;
    // These globals outlive a test, so each one starts by resetting them.
    calls.clear();
    next_result = INT16_MIN;
    read_extended = false;
    destroy_self = false;
    // The loop knows a clock window by this handler, so Alt+F2 needs one that the tests can also
    // give to their windows.
    clock_window_handler = clock_stand_in;
  }
  void TearDown() override {
    clock_window_handler = nullptr;
    MachineTest::TearDown();
  }
  // Windows come with both boxes and the recorder unless a test asks otherwise; max = 0 makes one
  // that cannot be maximised.
  Window* make(WindowHandler handler = recorder, uint8_t max = 1, uint8_t min = 1) {
    return window_create(-1, -1, 200, 120, "W", max, min, nullptr, handler);
  }
  // Calls of the active window's handler (those with a key word).
  std::vector<Call> active_calls() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.has_key) out.push_back(c);
    return out;
  }
};

// A visible window in the background is called too, but with a null key pointer, so it can keep
// its contents up to date without seeing any input.
TEST_F(MainLoopTest, PassWithoutInputGivesEveryVisibleWindowItsCall) {
  Window* a = make();
  Window* b = make();
  Window* c = make();
  window_minimize(c);  // b active
  ASSERT_TRUE(main_loop_pass());
  ASSERT_EQ(calls.size(), 2u) << "a minimised window was called";
  // From the last index down: b (active) first, then a.
  EXPECT_EQ(calls[0].window, b);
  EXPECT_TRUE(calls[0].has_key);
  EXPECT_EQ(calls[0].code, -HANDLER_BIAS);
  EXPECT_EQ(calls[0].key, KEY_NONE);
  EXPECT_EQ(calls[1].window, a);
  EXPECT_FALSE(calls[1].has_key);
  EXPECT_EQ(calls[1].code, -HANDLER_BIAS);
}

// Both keys are queued in advance because the question reads its answer inside the pass. The first
// Esc opens it, the second declines, and the first then goes on to the handler as 27.
TEST_F(MainLoopTest, EscAnsweredNoReachesTheHandlerInTheSamePass) {
  make();
  press("ESC");
  press("ESC");  // answers "Exit to dos?" without [Yes]
  ASSERT_TRUE(main_loop_pass());
  const auto got = active_calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 27);
  EXPECT_EQ(got[0].code, -HANDLER_BIAS);
}

// A false result from the pass ends the program's loop, and the dispatch must be skipped in that
// pass.
TEST_F(MainLoopTest, EscAnsweredYesEndsTheLoop) {
  make();
  press("ESC");
  press("ENTER");  // [Yes]
  EXPECT_FALSE(main_loop_pass());
  EXPECT_TRUE(active_calls().empty()) << "the handler ran after the exit was confirmed";
}

// An extended key needs two values but the handler gets one key word. It therefore receives
// KEY_EXTENDED and fetches the scan code with read_key, which empties the push-back slot.
TEST_F(MainLoopTest, ExtendedKeyIsPushedBackForTheActiveWindow) {
  make();
  read_extended = true;
  press("F1");
  ASSERT_TRUE(main_loop_pass());
  auto got = active_calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, KEY_EXTENDED);
  EXPECT_EQ(got[0].next_key, SCAN_F1);
  EXPECT_FALSE(key_waiting());
}

// F1 is pressed once. The handler leaves the scan code in the slot, and the second pass reads it
// from there like any other key.
TEST_F(MainLoopTest, IgnoredPushedBackScanCodeComesBackAsAnOrdinaryKey) {
  make();
  press("F1");
  ASSERT_TRUE(main_loop_pass());
  ASSERT_TRUE(main_loop_pass());
  auto got = active_calls();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, KEY_EXTENDED);
  EXPECT_EQ(got[1].key, SCAN_F1);
}

// The slot is read before the keyboard. A second push is refused and leaves the first value in
// place.
TEST_F(MainLoopTest, PushBackHasOneSlot) {
  EXPECT_TRUE(push_back_key('a'));
  EXPECT_FALSE(push_back_key('b'));
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), 'a');
  EXPECT_FALSE(key_waiting());
  press("x");
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), 'x');
}

TEST_F(MainLoopTest, EnterGoesToTheActiveWindowNotTheDesktop) {
  make();
  press("ENTER");
  ASSERT_TRUE(main_loop_pass());
  auto got = active_calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 13);
  EXPECT_EQ(got[0].code, -HANDLER_BIAS) << "Enter with an active window opened an item";
}

// The loop carries out Alt+F3 and Alt+F4 itself and ends the pass there, so even background
// windows get no call.
TEST_F(MainLoopTest, WindowManagerKeysSkipTheHandlers) {
  struct Case {
    const char* key;
    bool destroyed, minimised;
  } cases[] = {
      {"ALT+F4", true, false},
      {"ALT+F3", false, true},
  };
  for (const Case& c : cases) {
    // Starts each row with an empty list; otherwise a window left by the row before would upset
    // the count.
    window_list_init();
    calls.clear();
    make();
    press(c.key);
    ASSERT_TRUE(main_loop_pass());
    EXPECT_TRUE(calls.empty()) << c.key << " reached a handler";
    EXPECT_EQ(window_count, c.destroyed ? 0 : 1) << c.key;
    if (!c.destroyed) {
      EXPECT_EQ((window_list[0]->flags & WF_MINIMIZED) != 0, c.minimised) << c.key;
    }
  }
}

// With the only window minimised active_window is -1, which must not be used as an index into the
// list.
TEST_F(MainLoopTest, AltF3AndAltF4WithoutAnActiveWindowDoNothing) {
  Window* w = make();
  window_minimize(w);
  ASSERT_EQ(active_window, -1);
  press("ALT+F3");
  ASSERT_TRUE(main_loop_pass());
  press("ALT+F4");
  ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(window_count, 1);
  EXPECT_TRUE(w->flags & WF_MINIMIZED);
  EXPECT_EQ(active_window, -1);
  EXPECT_TRUE(calls.empty());
}

// The clocks are recognised by their handler and restored after everything has been minimised; the
// file window stays down.
TEST_F(MainLoopTest, AltF2MinimisesEverythingThenRestoresTheClocks) {
  Window* clock1 = make(clock_stand_in, 0, 1);
  Window* files = make();
  Window* clock2 = make(clock_stand_in, 0, 1);
  press("ALT+F2");
  ASSERT_TRUE(main_loop_pass());
  EXPECT_TRUE(files->flags & WF_MINIMIZED);
  EXPECT_FALSE(clock1->flags & WF_MINIMIZED);
  EXPECT_FALSE(clock2->flags & WF_MINIMIZED);
  EXPECT_EQ(window_list[active_window], clock1) << "the lower index ends up active";
}

// Unlike Alt+F3 and Alt+F4, this key is passed on, and it goes to the window that has just become
// active.
TEST_F(MainLoopTest, AltTabBringsTheBottomWindowUp) {
  make();
  make();
  make();
  press("ALT+TAB");
  ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(active_window, 0);
  auto got = active_calls();
  ASSERT_EQ(got.size(), 1u) << "Alt+Tab goes on to the dispatch";
  EXPECT_EQ(got[0].window, window_list[0]);
  EXPECT_EQ(got[0].key, SCAN_ALT_TAB);
}

// Each result is used for one pass. EV_MAXIMIZE_BOX on a maximised window restores it and sets
// redraw_requested, and the plain pass that follows does the repaint and clears it.
TEST_F(MainLoopTest, HandlerResultIsTheCommandCarriedOut) {
  Window* w = make();
  next_result = EV_MAXIMIZE;
  ASSERT_TRUE(main_loop_pass());
  EXPECT_TRUE(w->flags & WF_MAXIMIZED);
  EXPECT_TRUE(w->flags & WF_RESHAPED);
  EXPECT_EQ(w->width, 640);
  next_result = EV_MAXIMIZE_BOX;
  ASSERT_TRUE(main_loop_pass());
  EXPECT_FALSE(w->flags & WF_MAXIMIZED);
  EXPECT_TRUE(redraw_requested) << "un-maximising asks for a full repaint";
  ASSERT_TRUE(main_loop_pass());
  EXPECT_FALSE(redraw_requested);
  next_result = EV_MINIMIZE;
  ASSERT_TRUE(main_loop_pass());
  EXPECT_TRUE(w->flags & WF_MINIMIZED);
}

// The window is made with max = 0, so the same event code falls back to minimising.
TEST_F(MainLoopTest, MaximiseOfAWindowWithoutTheBoxMinimisesIt) {
  Window* w = make(recorder, 0, 1);
  next_result = EV_MAXIMIZE;
  ASSERT_TRUE(main_loop_pass());
  EXPECT_TRUE(w->flags & WF_MINIMIZED);
  EXPECT_FALSE(w->flags & WF_MAXIMIZED);
}

// The dispatch goes from the last index down, so removing index 2 leaves indexes 1 and 0 still to
// be visited, with none skipped or repeated. That makes three calls: the closed window's own and
// one for each of the others.
TEST_F(MainLoopTest, HandlerThatClosesItsWindowLeavesTheDispatchSound) {
  Window* a = make();
  make();
  make();
  destroy_self = true;  // the active window, index 2
  ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(window_count, 2);
  // The other two still got their call, once each.
  int a_calls = 0;
  for (const Call& c : calls) a_calls += c.window == a;
  EXPECT_EQ(a_calls, 1);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(MainLoopTest, IdleTimerCountsChangesOfTheSecondsValue) {
  settings.idle_limit = 10;
  // Starts from the current second, so that the first pass sees no change and the count begins at
  // zero.
  idle_last_second = dos_get_time().second;
  // Two passes for each second show that the count follows the clock and not the number of passes:
  // twenty passes give 10.
  for (int i = 0; i < 10; ++i) {
    advance_clock(1);
    ASSERT_TRUE(main_loop_pass());
    ASSERT_TRUE(main_loop_pass());  // the same second counts once
  }
  EXPECT_EQ(idle_seconds, 10);
  press("x");
  ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(idle_seconds, 0) << "a key is activity";
  // A limit of 0 turns the counting off, so the clock moves on and the count stays at 0.
  settings.idle_limit = 0;
  advance_clock(1);
  ASSERT_TRUE(main_loop_pass());
  EXPECT_EQ(idle_seconds, 0) << "no counting without a limit";
}

}  // namespace
