// The idle machine blocks in one wait until input or the next thing due:
// the clock's next second on a real clock, a picture not yet shown, nothing
// at all on a virtual clock; scripts and a started program's runner never
// wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "host/frontend.h"
#include "host/machine.h"
#include "host/options.h"
#include "host/video/adapter.h"
#include "support/machine_fixture.h"

namespace {

// A window that records the waits it is asked for and sleeps through none.
class WaitRecorder final : public host::Frontend {
 public:
  explicit WaitRecorder(std::vector<int>& waits) : waits_(waits) {}
  bool pump(host::Machine&) override { return false; }
  void present(host::Adapter&) override {}
  void wait(int milliseconds) override { waits_.push_back(milliseconds); }
  bool windowed() const override { return true; }

 private:
  std::vector<int>& waits_;
};

class IdleTest : public ::testing::Test {
 protected:
  // A windowed machine (not headless) on the given clock.
  void boot(bool virtual_clock, const std::string& script = "") {
    host::Options o;
    o.headless = false;
    if (virtual_clock) o.clock = testing_support::kFixtureClock;
    o.drives.push_back({'C', tmp_.path().string()});
    o.host_cwd = tmp_.path().string();
    if (!script.empty()) {
      o.script = (tmp_.path() / "idle.txt").string();
      std::ofstream(o.script) << script;
    }
    machine_ = std::make_unique<host::Machine>(o);
    machine_->set_frontend(std::make_unique<WaitRecorder>(waits_));
  }
  void quiet_polls(int n) {
    for (int i = 0; i < n; ++i) machine_->poll(false);
  }

  testing_support::TempDir tmp_;
  std::unique_ptr<host::Machine> machine_;
  std::vector<int> waits_;
};

TEST_F(IdleTest, ARealClockWaitsForItsNextSecondOnceTheShellIsQuiet) {
  boot(false);
  quiet_polls(63);
  EXPECT_TRUE(waits_.empty()) << "a busy shell is not put to sleep";
  quiet_polls(1);  // the first present happened; nothing new to show
  ASSERT_EQ(waits_.size(), 1u);
  EXPECT_GE(waits_[0], 1);
  EXPECT_LE(waits_[0], 1001);
  // After the wait the shell has its passes again before the next one.
  quiet_polls(63);
  EXPECT_EQ(waits_.size(), 1u);
  quiet_polls(1);
  EXPECT_EQ(waits_.size(), 2u);
}

TEST_F(IdleTest, APictureNotYetShownIsDueWithinThePresentInterval) {
  boot(true);
  quiet_polls(1);  // shows the first picture
  machine_->adapter().set_mode(0x12);
  quiet_polls(64);
  ASSERT_FALSE(waits_.empty());
  EXPECT_GE(waits_.back(), 1);
  EXPECT_LE(waits_.back(), 17);
}

TEST_F(IdleTest, AVirtualClockWaitsForInputAlone) {
  boot(true);
  quiet_polls(200);
  ASSERT_FALSE(waits_.empty());
  for (int w : waits_) EXPECT_EQ(w, -1);
}

TEST_F(IdleTest, ScriptsAndStartedProgramsNeverWait) {
  boot(false, "wait 1000\n");
  quiet_polls(500);
  EXPECT_TRUE(waits_.empty());
  boot(false);
  machine_->set_program_running(true);
  quiet_polls(500);
  EXPECT_TRUE(waits_.empty());
}

}  // namespace
