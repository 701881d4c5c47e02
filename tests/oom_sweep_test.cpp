// Out of memory everywhere: start-up, and the opening of every window and
// dialog, with the 1st, 2nd, ... allocation failing in turn until a run
// completes. Built twice (oom_sweep_test and oom_sweep_far_test), so both
// the near-data and the far-data build are swept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/reset.h"
#include "core/startup.h"
#include "core/window.h"
#include "desktop/desktop.h"
#include "fileman/assoc.h"
#include "fileman/fileinfo.h"
#include "fileman/fileman.h"
#include "fileman/fileops.h"
#include "fileman/viewer.h"
#include "host/frontend.h"
#include "host/machine.h"
#include "host/memory.h"
#include "support/desktop_fixture.h"
#include "ui/clock.h"
#include "ui/cpanel.h"
#include "ui/rundlg.h"

namespace fs = std::filesystem;

namespace {

class OutOfMemorySweep : public DesktopFixture {};

// Every window and dialog the shell opens: each failure says "Not enough
// memory." and leaves the window list, the desktop and the heaps as they
// were; the window that finally opens gives back every block it took.
TEST_F(OutOfMemorySweep, EveryWindowAndDialog) {
  write_file("A.TXT", "one\ntwo\nthree\n");
  make_dir("SUB");
  fs::copy(fs::path(ORVANDEL_RUNTIME_DIR) / "ICONS", host_path("ICONS"));  // the panels' icons
  struct Opener {
    const char* name;
    Window* (*open)();
  };
  const Opener openers[] = {
      {"file manager", fm_open},
      {"run dialog", [] { return run_dialog_open(nullptr); }},
      {"run dialog with a program", [] { return run_dialog_open("C:\\A.TXT"); }},
      {"clock", clock_open},
      {"control panel", cpanel_open},
      {"new shortcut", new_shortcut_open},
      {"viewer", [] { return viewer_open("A.TXT", "C:\\A.TXT"); }},
      {"open with", [] { return open_with_open("C:\\A.TXT"); }},
      {"drive information", [] {
         static char dir[] = "C:\\";
         return drive_info_open(dir);
       }},
      {"file information", [] { return file_info_open("C:\\", "A.TXT", "C:\\A.TXT"); }},
      {"make directory", [] { return mkdir_open("C:\\"); }},
      {"rename", [] { return rename_open("C:\\", "A.TXT"); }},
  };
  // A window below, so that failing leaves a non-empty list as it was.
  ASSERT_TRUE(window_create(300, 300, 100, 60, "Below", NOT_MAXIMIZABLE, NOT_MINIMIZABLE, nullptr,
                            nullptr));
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.name);
    const int16_t active = active_window;
    const int16_t selected = selected_item;
    Window* const below = window_list[0];
    expect_clean_open_failures(o.open, 100);
    EXPECT_EQ(window_list[0], below);
    EXPECT_EQ(active_window, active);
    EXPECT_EQ(selected_item, selected);
    ASSERT_FALSE(input().stalled()) << "a box that was not \"Not enough memory.\"";
  }
}

// Answers whatever the shell asks during a whole run: a message box is
// recorded ("title: text") and answered with Enter; otherwise the shell is
// asked to exit (Esc, whose question the next Enter answers).
class Answerer : public host::Frontend {
 public:
  bool pump(host::Machine& machine) override {
    if (machine.keyboard().has_key() || ++polls_ % 8 != 0) return false;
    if (++keys_ > 400) return false;  // the run is stuck: the test fails below
    if (window_count > 0 && window_list[window_count - 1]->modeless == 0) {
      const Window* box = window_list[window_count - 1];
      boxes.push_back(std::string(box->title) + ": " +
                      (box->widget_count ? box->widgets[0]->text : ""));
      machine.keyboard().push(KEY_ENTER, SCAN_ENTER);
    } else {
      machine.keyboard().push(KEY_ESC, SCAN_ESC);
    }
    return true;
  }
  void present(host::Adapter&) override {}
  void wait(int) override {}
  std::vector<std::string> boxes;

 private:
  unsigned polls_ = 0;
  unsigned keys_ = 0;
};

// Start-up in the runtime directory with one shortcut: whichever allocation
// fails, the run ends by "Exit to dos?" (status 0) or by the fatal
// out-of-memory path (255), and the only box besides the exit question is
// "Not enough memory.". The sweep ends with the first run in which the armed
// failure never came.
TEST(OutOfMemoryStartUp, EveryAllocationOfStartUp) {
  testing_support::TempDir dir;
  const fs::path runtime = ORVANDEL_RUNTIME_DIR;
  for (const char* part : {"FONTS", "ICONS", "normal.cur", "setup.ini", "fileassc.dat"})
    fs::copy(runtime / part, dir.path() / part, fs::copy_options::recursive);
  fs::create_directories(dir.path() / "DESKTOP");
  {
    std::FILE* lnk = std::fopen((dir.path() / "DESKTOP" / "EDIT.LNK").c_str(), "w");
    ASSERT_TRUE(lnk);
    std::fputs("EDIT.EXE;Edit;20;90;0;ICONS\\clock.ico", lnk);
    std::fclose(lnk);
  }
  host::Options options;
  options.headless = true;
  options.clock = testing_support::kFixtureClock;
  options.drives.push_back({'C', dir.path().string()});
  options.host_cwd = dir.path().string();

  unsigned n = 1;
  for (;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    host::Machine machine(options);
    auto answerer = std::make_unique<Answerer>();
    Answerer& answers = *answerer;
    machine.set_frontend(std::move(answerer));
    host::attach(&machine);
    shell_reset();
    host::Memory::fail_after(n);
    const int status = machine.run(shell_main);
    const bool failed = !host::Memory::failure_pending();
    host::Memory::fail_after(0);
    host::attach(nullptr);
    EXPECT_TRUE(status == 0 || status == 255) << "status " << status;
    for (const std::string& box : answers.boxes) {
      if (box != "Error: Not enough memory.") {
        EXPECT_NE(box.find("Exit to dos?"), std::string::npos) << "an unexpected box: " << box;
      }
    }
    if (!failed) break;
    ASSERT_LT(n, 400u) << "start-up never completed";
  }
  EXPECT_GT(n, 10u) << "start-up made suspiciously few allocations";
  std::printf("start-up: %u allocation failures tried\n", n - 1);
}

}  // namespace
