// Input for the shell's modal loops, which poll the machine until the user
// lets go: a front-end that plays planned steps while the shell runs, one
// every few input polls, so a press, its motions and its release (or a key,
// or a screenshot) arrive while the shell is inside the loop, as they would
// from a person.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/keys.h"
#include "host/frontend.h"
#include "host/keyboard.h"
#include "host/keymap.h"
#include "host/machine.h"
#include "host/mouse.h"
#include "host/snapshot.h"
#include "host/video/adapter.h"

class PlannedInput : public host::Frontend {
 public:
  using Action = std::function<void(host::Machine&)>;
  using Ready = std::function<bool(host::Machine&)>;

  // Installs a planned front-end on the machine, which owns it.
  static PlannedInput& install(host::Machine& machine) {
    auto input = std::make_unique<PlannedInput>();
    PlannedInput& ref = *input;
    machine.set_frontend(std::move(input));
    return ref;
  }

  // An action played once `ready` holds (and a few polls after the last).
  PlannedInput& then(Action act, Ready ready = nullptr) {
    steps_.push_back({std::move(ready), std::move(act)});
    return *this;
  }
  PlannedInput& to(int x, int y) {
    return then([x, y](host::Machine& m) { m.mouse().move_to(x, y); });
  }
  PlannedInput& by(int dx, int dy) {
    return then([dx, dy](host::Machine& m) { m.mouse().move_relative(dx, dy); });
  }
  PlannedInput& down() {
    return then([](host::Machine& m) { m.mouse().set_buttons(1); });
  }
  PlannedInput& up() {
    return then([](host::Machine& m) { m.mouse().set_buttons(0); });
  }
  // A key by name ("ALT+M"), queued once the shell has read the keys before.
  PlannedInput& key(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) {
      then(
          [name](host::Machine& m) {
            auto k = host::pc_key_from_name(name);
            ASSERT_TRUE(k) << name;
            m.keyboard().push(k->ch, k->scan);
          },
          keyboard_empty);
    }
    return *this;
  }
  // Lets `polls` polls pass after the keys have been read, so the shell's
  // passes have drawn what the keys did.
  PlannedInput& settle(int polls = 200) {
    then([](host::Machine&) {}, keyboard_empty);
    for (int i = 0; i < polls / kPollsPerStep; ++i) then([](host::Machine&) {});
    return *this;
  }
  // The screen as PNG, after settling.
  PlannedInput& snapshot(const std::string& path) {
    settle();
    return then([path](host::Machine& m) {
      std::string error;
      EXPECT_TRUE(host::save_screen_png(m.adapter(), path, &error)) << path << ": " << error;
    });
  }
  bool done() const { return steps_.empty(); }
  // True when the plan ran out while the shell still waited for input; the
  // front-end then answers with Esc and Enter until the shell gives up.
  bool stalled() const { return stalled_; }

  bool pump(host::Machine& machine) override {
    if (steps_.empty()) return run_out(machine);
    if (++polls_ < kPollsPerStep) return false;
    Step& next = steps_.front();
    if (next.ready && !next.ready(machine)) return false;
    polls_ = 0;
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
    stalled_ = true;
    machine.mouse().set_buttons(0);
    machine.keyboard().push(KEY_ESC, SCAN_ESC);
    machine.keyboard().push(KEY_ENTER, SCAN_ENTER);
    return true;
  }

  // A mouse read is two driver calls; a few polls per step keep a press and
  // its release from falling between them.
  static constexpr int kPollsPerStep = 4;
  static constexpr int kStallPolls = 50000;
  std::deque<Step> steps_;
  int polls_ = 0;
  int idle_polls_ = 0;
  bool stalled_ = false;
};
