// Input for the shell's modal loops, which poll the machine until the user
// lets go: a front-end that plays a test's steps while the shell runs, one
// every few input polls, so that a press, its motions and its release (or a
// key, a check or a screenshot) arrive while the shell is inside the loop,
// as they would from a person.
//
//   ScriptedInput& input = ScriptedInput::install(machine());
//   input.click(40, 30).key("ALT+M").key("DOWN", 2).settle();
//   input.then([&](host::Machine&) { EXPECT_EQ(...); });
//
// A step may wait for a condition; a key waits until the shell has read the
// keys before it. When the steps have run out and the shell still waits for
// input, the test fails: the front-end then answers Esc and Enter, which
// leave menus and boxes, and throws InputExhausted if that does not end the
// wait either.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/keys.h"
#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/keymap.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/snapshot.h"
#include "host/video/adapter.h"

// Thrown when Esc and Enter did not end the shell's wait: a loop that never
// ends fails its test instead of hanging.
struct InputExhausted {};

class ScriptedInput : public host::Frontend {
 public:
  using Action = std::function<void(host::Machine&)>;
  using Ready = std::function<bool(host::Machine&)>;

  // Installs a scripted front-end on the machine, which owns it.
  static ScriptedInput& install(host::Machine& machine) {
    auto input = std::make_unique<ScriptedInput>();
    ScriptedInput& ref = *input;
    machine.set_frontend(std::move(input));
    return ref;
  }

  // An action played once `ready` holds (and a few polls after the last).
  ScriptedInput& then(Action act, Ready ready = nullptr) {
    steps_.push_back({std::move(ready), std::move(act)});
    return *this;
  }
  ScriptedInput& to(int x, int y) {
    return then([x, y](host::Machine& m) { m.mouse().move_to(x, y); });
  }
  ScriptedInput& by(int dx, int dy) {
    return then([dx, dy](host::Machine& m) { m.mouse().move_relative(dx, dy); });
  }
  ScriptedInput& down() {
    return then([](host::Machine& m) { m.mouse().set_buttons(1); });
  }
  ScriptedInput& up() {
    return then([](host::Machine& m) { m.mouse().set_buttons(0); });
  }
  ScriptedInput& click(int x, int y) { return to(x, y).down().up(); }
  // A key by name ("ALT+M"), queued once the shell has read the keys before;
  // a name the keymap does not know fails the test and queues nothing.
  ScriptedInput& key(const std::string& name, int times = 1) {
    const auto k = host::pc_key_from_name(name);
    if (!k) {
      ADD_FAILURE() << "unknown key name " << name;
      return *this;
    }
    for (int i = 0; i < times; ++i)
      then([k](host::Machine& m) { m.keyboard().push(k->ch, k->scan); }, keyboard_empty);
    return *this;
  }
  // A key queued once the shell has written `text` to its console after this
  // call: a key typed while a started program runs is the program's, so the
  // key for the shell's own wait after it ("Press any key ...") waits for
  // that wait's words however long the program takes.
  ScriptedInput& key_once_written(const std::string& name, const std::string& text, const host::Machine& machine) {
    const auto k = host::pc_key_from_name(name);
    if (!k) {
      ADD_FAILURE() << "unknown key name " << name;
      return *this;
    }
    const size_t from = machine.console_log().size();
    return then([k](host::Machine& m) { m.keyboard().push(k->ch, k->scan); },
                [text, from](host::Machine& m) { return m.console_log().find(text, from) != std::string::npos; });
  }
  // Lets `polls` polls pass after the keys have been read, so the shell's
  // passes have drawn what the keys did.
  ScriptedInput& settle(int polls = 200) {
    then([](host::Machine&) {}, keyboard_empty);
    for (int i = 0; i < polls / kPollsPerStep; ++i) then([](host::Machine&) {});
    return *this;
  }
  // The screen as PNG, after settling.
  ScriptedInput& snapshot(const std::string& path) {
    settle();
    return then([path](host::Machine& m) {
      std::string error;
      EXPECT_TRUE(host::save_screen_png(m.adapter(), path, &error)) << path << ": " << error;
    });
  }
  bool done() const { return steps_.empty(); }
  // True once the steps ran out while the shell still waited for input.
  bool stalled() const { return stalled_; }

  bool pump(host::Machine& machine) override {
    if (steps_.empty()) return run_out(machine);
    if (++polls_ < kPollsPerStep) return false;
    Step& next = steps_.front();
    if (next.ready && !next.ready(machine)) return false;
    polls_ = 0;
    idle_polls_ = 0;
    Action act = std::move(next.act);
    steps_.pop_front();
    act(machine);
    return true;
  }
  void present(host::Adapter&) override {}
  void wait(int) override {}

 private:
  struct Step {
    Ready ready;
    Action act;
  };
  static bool keyboard_empty(host::Machine& m) { return !m.keyboard().has_key(); }

  bool run_out(host::Machine& machine) {
    if (++idle_polls_ < kStallPolls) return false;
    idle_polls_ = 0;
    if (!stalled_) ADD_FAILURE() << "the shell waited for input the test did not plan";
    stalled_ = true;
    if (++answers_ > kAnswers) throw InputExhausted{};
    machine.mouse().set_buttons(0);
    machine.keyboard().push(KEY_ESC, SCAN_ESC);
    machine.keyboard().push(KEY_ENTER, SCAN_ENTER);
    return true;
  }

  // A mouse read is two driver calls; a few polls per step keep a press and
  // its release from falling between them.
  static constexpr int kPollsPerStep = 4;
  // Idle polls before the shell counts as waiting for input nobody planned,
  // and the rounds of Esc and Enter it is given to stop waiting.
  static constexpr int kStallPolls = 50000;
  static constexpr int kAnswers = 3;
  std::deque<Step> steps_;
  int polls_ = 0;
  int idle_polls_ = 0;
  int answers_ = 0;
  bool stalled_ = false;
};
