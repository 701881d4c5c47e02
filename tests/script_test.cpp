// The script player: the whole script is checked before the run, keys wait
// to be read, mouse states wait to be seen, and the run's status says how
// the script and the shell ended.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "host/script.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "support/machine_fixture.h"

namespace {

using host::ScriptError;
using host::ScriptPlayer;

struct ErrorCase {
  const char* script;
  int line;
  const char* says;
};

TEST(ScriptParse, BadLinesStopWithTheirLineNumber) {
  const ErrorCase cases[] = {
      {"jump 3", 1, "unknown command 'jump'"},
      {"# comment\n\nkey ESC\nkey ENTRE", 4, "unknown key 'ENTRE'"},
      {"key", 1, "usage: key NAME"},
      {"key a b", 1, "usage: key NAME"},
      {"type hello", 1, "usage: type"},
      {"type \"unclosed", 1, "usage: type"},
      {"mouse-move 1", 1, "usage: mouse-move"},
      {"mouse-move 1 x", 1, "bad number 'x'"},
      {"mouse-to -1 5", 1, "bad number '-1'"},
      {"click 10", 1, "usage: click"},
      {"mouse-down left", 1, "usage: mouse-down [right]"},
      {"wait -2", 1, "bad number"},
      {"advance", 1, "usage: advance N"},
      {"clock 1994-01-01 10:00:00", 1, "usage: clock"},
      {"clock \"1994-02-30 10:00:00\"", 1, "bad date and time"},
      {"save-pixels", 1, "usage: save-pixels FILE"},
      {"break now", 1, "usage: break"},
  };
  for (const ErrorCase& c : cases) {
    try {
      ScriptPlayer::parse(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, c.line) << c.script;
      std::string what = e.what();
      EXPECT_EQ(what.rfind("script:" + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(ScriptParse, CommandsExpandAsPlayed) {
  auto p = ScriptPlayer::parse(
      "type \"a \"b\"  # a, space, quote, b\n"
      "click 5 6\n"
      "mouse-up right\n"
      "save-text out file.txt\n");
  const auto& c = p->commands();
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[0].a, 'a' << 8 | 0x1E);
  EXPECT_EQ(c[2].a, '"' << 8 | 0x28);
  EXPECT_EQ(c[3].a, 'b' << 8 | 0x30);
  EXPECT_EQ(c[4].op, ScriptPlayer::Op::MouseTo);
  EXPECT_EQ(c[5].op, ScriptPlayer::Op::MouseDown);
  EXPECT_EQ(c[6].op, ScriptPlayer::Op::MouseUp);
  EXPECT_EQ(c[6].line, 2);
  EXPECT_EQ(c[7].a, 2);  // the right button
  EXPECT_EQ(c[8].text, "out file.txt");
}

TEST(ScriptParse, MissingFileIsLineZero) {
  try {
    ScriptPlayer::load_file("/nonexistent/script.txt");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, 0);
  }
}

TEST(ScriptParse, OnlyRegularFilesAreReadAsScripts) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer would block the start for ever; devices never end.
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path().string()}) {
    try {
      ScriptPlayer::load_file(path);
      ADD_FAILURE() << path;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, 0);
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
}

// Runs a stand-in shell under a script on a fresh machine.
class ScriptRunTest : public MachineTest {
 protected:
  int run(const std::string& script, int (*shell)()) {
    write_file("script.txt", script);
    host::Options o = machine().options();
    o.script = host_path("script.txt").string();
    player_machine_ = std::make_unique<host::Machine>(o);
    host::attach(player_machine_.get());
    testing::internal::CaptureStderr();
    int status = player_machine_->run(shell);
    stderr_ = testing::internal::GetCapturedStderr();
    return status;
  }
  void TearDown() override {
    host::attach(nullptr);
    player_machine_.reset();
    MachineTest::TearDown();
  }
  std::unique_ptr<host::Machine> player_machine_;
  std::string stderr_;
};

std::string g_keys;

// Reads keys until Esc; records them ("0" for the extended prefix).
int key_shell() {
  g_keys.clear();
  for (;;) {
    uint8_t k = dos_read_key();
    if (k == 0x1B) dos_terminate(0);
    g_keys += k ? static_cast<char>(k) : '0';
  }
}

// Reads keys and never ends.
int idle_shell() {
  for (;;) dos_read_key();
}

TEST_F(ScriptRunTest, KeysArriveInOrderAndTheRunEndsWithTheShell) {
  EXPECT_EQ(run("type \"hi\"\nkey F1\nwait 3\nkey ESC\n", key_shell), 0);
  EXPECT_EQ(g_keys, std::string("hi0") + '\x3B');
  EXPECT_EQ(stderr_, "");
}

TEST_F(ScriptRunTest, ScriptEndingFirstIsStatusThree) {
  EXPECT_EQ(run("key a\n", idle_shell), 3);
  EXPECT_NE(stderr_.find("script"), std::string::npos);
}

TEST_F(ScriptRunTest, ShellEndingBeforeTheScriptIsStatusThree) {
  EXPECT_EQ(run("key ESC\nkey a\n", key_shell), 3);
  EXPECT_NE(stderr_.find("script:2:"), std::string::npos) << stderr_;
}

// The keys the shell has seen the next line wait on: only one key is ever in
// the buffer when the shell looks.
int g_most_queued = 0;
int counting_shell() {
  g_most_queued = 0;
  for (;;) {
    if (!dos_key_waiting()) continue;
    g_most_queued = std::max<int>(g_most_queued, static_cast<int>(host::machine().keyboard().size()));
    if (dos_read_key() == 0x1B) dos_terminate(0);
  }
}

TEST_F(ScriptRunTest, EachKeyWaitsForTheShellToReadThePreviousOne) {
  EXPECT_EQ(run("type \"abcdefghijklmnopqrstuvwxyz\"\nkey ESC\n", counting_shell), 0);
  EXPECT_EQ(g_most_queued, 1);
}

// Records each button change with the pointer position it came with.
std::string g_presses;
int mouse_shell() {
  g_presses.clear();
  uint16_t buttons = 0;
  int16_t x = 160, y = 100;
  int33_reset(&buttons);
  buttons = 0;
  for (;;) {
    int16_t dx, dy;
    int33_motion(&dx, &dy);
    x = static_cast<int16_t>(x + dx);
    y = static_cast<int16_t>(y + dy);
    uint16_t now = int33_buttons();
    if (now != buttons)
      g_presses += std::to_string(now) + "@" + std::to_string(x) + "," + std::to_string(y) + " ";
    buttons = now;
    if (dos_key_waiting() && dos_read_key() == 0x1B) dos_terminate(0);
  }
}

// Reads the time many times before it asks for a key: the script must not
// have set the clock by then.
int late_key_shell() {
  for (int i = 0; i < 1000; ++i)
    if (dos_get_time().hour == 23) return 1;
  for (;;) {
    if (!dos_key_waiting()) continue;
    int hour = dos_get_time().hour;
    if (dos_read_key() == 0x1B) dos_terminate(hour == 23 ? 0 : 4);
  }
}

TEST_F(ScriptRunTest, NothingPlaysBeforeTheShellFirstAsksForAKey) {
  EXPECT_EQ(run("clock \"2001-01-01 23:00:00\"\nkey ESC\n", late_key_shell), 0);
}

TEST_F(ScriptRunTest, ClickIsSeenAsPressAndReleaseAtItsPlace) {
  EXPECT_EQ(run("click 300 50\nmouse-move -10 5\nmouse-down right\nmouse-up right\nkey ESC\n",
                mouse_shell),
            0);
  EXPECT_EQ(g_presses, "1@300,50 0@300,50 2@290,55 0@290,55 ");
}

// Stands in for a started program: while it runs, the driver's changes go
// to the program and the shell reads no counters. Counts the polls until
// the key after the mouse lines arrives.
int g_program_polls = 0;
int program_shell() {
  host::Machine& m = host::machine();
  dos_key_waiting();  // the first ask starts the script
  m.set_program_running(true);
  for (g_program_polls = 0; !m.keyboard().has_key() && g_program_polls < 100000; ++g_program_polls)
    m.poll(false);
  m.set_program_running(false);
  for (;;)
    if (dos_read_key() == 0x1B) dos_terminate(0);
}

TEST_F(ScriptRunTest, MouseLinesWhileAProgramRunsWaitForNoShellRead) {
  EXPECT_EQ(run("click 300 50\nmouse-move -10 5\nmouse-down right\nmouse-up right\nkey ESC\n",
                program_shell),
            0);
  // Each of the five mouse states would otherwise wait out its grace.
  EXPECT_LT(g_program_polls, host::ScriptPlayer::kMouseGracePolls);
}

// Counts the different seconds it sees; at Esc, ends with 0 when the time
// is 10:00:05.
int g_seconds_seen = 0;
int clock_shell() {
  g_seconds_seen = 0;
  int last = -1;
  for (;;) {
    bool key = dos_key_waiting();
    DosTime t = dos_get_time();
    if (t.second != last) ++g_seconds_seen;
    last = t.second;
    if (key && dos_read_key() == 0x1B)
      dos_terminate(t.hour == 10 && t.minute == 0 && t.second == 5 ? 0 : 4);
  }
}

TEST_F(ScriptRunTest, AdvanceMovesTheClockOneSecondPerPoll) {
  EXPECT_EQ(run("clock \"2001-01-01 09:59:50\"\nadvance 15\nkey ESC\n", clock_shell), 0);
  EXPECT_GE(g_seconds_seen, 7);  // seen on the way, not in one jump
}

int screen_shell() {
  for (;;) {
    if (dos_key_waiting() && dos_read_key() == 0x1B) dos_terminate(0);
  }
}

// Counts the Ctrl+Breaks its interrupt 23h handler sees; ends at Esc with
// the count as its status.
int g_breaks = 0;
void count_break(InterruptFrame&) { ++g_breaks; }
int break_shell() {
  g_breaks = 0;
  dos_set_vector(0x23, count_break);
  for (;;) {
    if (dos_read_key() == 0x1B) dos_terminate(static_cast<uint8_t>(g_breaks));
  }
}

TEST_F(ScriptRunTest, BreakReachesInterrupt23hBeforeTheNextLine) {
  EXPECT_EQ(run("break\nkey CTRL+BREAK\nkey ESC\n", break_shell), 2);
  // A break nobody takes is a line the shell did not get to.
  EXPECT_EQ(run("key ESC\nbreak\n", break_shell), 3);
  EXPECT_NE(stderr_.find("script:2:"), std::string::npos) << stderr_;
}

TEST_F(ScriptRunTest, SavePixelsWritesThePgmOfTheScreen) {
  std::string pgm = host_path("shot.pgm").string();
  std::string txt = host_path("shot.txt").string();
  machine();  // the fixture's machine is not the one that runs
  int status = run("save-pixels " + pgm + "\nsave-text " + txt + "\nkey ESC\n", screen_shell);
  EXPECT_EQ(status, 0);
  std::string data = read_file("shot.pgm");
  // Text mode 3 at power-on: 640 x 400, indexes up to 15.
  ASSERT_EQ(data.rfind("P5 640 400 15\n", 0), 0u) << data.substr(0, 20);
  EXPECT_EQ(data.size(), 14u + 640 * 400);
  std::string text = read_file("shot.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST_F(ScriptRunTest, AnUnwritableFileStopsTheRunWithStatusTwo) {
  EXPECT_EQ(run("save-pixels /nonexistent/dir/x.pgm\nkey ESC\n", screen_shell), 2);
  EXPECT_NE(stderr_.find("script:1: cannot write"), std::string::npos) << stderr_;
}

}  // namespace
