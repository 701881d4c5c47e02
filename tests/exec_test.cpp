// The program runner: the command tail and its words, the terminal that
// turns a program's output into the text screen and keys into bytes, and
// real host programs started through 4B00h on the headless machine.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/exec/runner.h"
#include "host/exec/terminal.h"
#include "host/frontend.h"
#include "host/video/adapter.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "support/exec_call.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// --- Command tail and arguments ----------------------------------------

std::string tail_of(const std::vector<uint8_t>& bytes) { return host::decode_command_tail(bytes.data()); }

TEST(CommandTail, DecodesLengthCharactersAndCarriageReturn) {
  EXPECT_EQ(tail_of({7, '/', 'C', ' ', 'D', 'I', 'R', ' ', 0x0D}), "/C DIR ");
  EXPECT_EQ(tail_of({0, 0x0D}), "");
  // A length past the carriage return stops at it.
  EXPECT_EQ(tail_of({9, 'a', 'b', 0x0D, 'x', 'x', 'x', 'x', 'x', 'x'}), "ab");
  EXPECT_EQ(host::decode_command_tail(nullptr), "");
}

TEST(CommandTail, NeverReadsPastTheLongestTail) {
  std::vector<uint8_t> tail(1 + 126, 'x');
  tail[0] = 0xFF;  // claims 255 characters; only 126 exist
  EXPECT_EQ(tail_of(tail).size(), 126u);
}

TEST(Arguments, SplitAtBlanksWithQuotesGrouping) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead  trail  ", {"lead", "trail"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"a b\"c", {"a bc"}},
      {"\"\"", {""}},
      {"\"open quote", {"open quote"}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::split_arguments(c.line), c.words) << c.line;
}

TEST(Arguments, DosPathsAreDriveLettersOrBackslashes) {
  struct Case {
    const char* word;
    bool path;
  };
  const Case cases[] = {{"C:\\DOS", true}, {"a:", true}, {"SUB\\FILE.TXT", true},
                        {"\\", true},      {"/C", false}, {"hello", false},
                        {"1:", false},     {"", false},   {"http://x", false}};
  for (const Case& c : cases) EXPECT_EQ(host::looks_like_dos_path(c.word), c.path) << c.word;
}

// Words of a tail as a host program gets them, in the working directory
// C:\WORK: names of its entries in any case or by their aliases become the
// host names; options, exact names and names of nothing stay as typed.
TEST(Arguments, BareNamesOfEntriesReachHostProgramsAsTheirHostNames) {
  testing_support::TempDir tmp;
  for (const char* name : {"lower.txt", "Meeting notes final version.txt", "README", "-n", "sub/inner.txt"}) {
    fs::create_directories((tmp.path() / "work" / name).parent_path());
    std::FILE* f = std::fopen((tmp.path() / "work" / name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  host::Options options;
  options.drives.push_back({'C', tmp.path().string()});
  options.host_cwd = (tmp.path() / "work").string();
  host::DosKernel dos(options, nullptr);
  const std::string work = (tmp.path() / "work").string();
  struct Case {
    const char* word;
    std::string reaches;
  };
  const Case cases[] = {
      {"LOWER.TXT", "lower.txt"},
      {"Lower.Txt", "lower.txt"},
      {"lower.txt", "lower.txt"},
      {"MEETIN~1.TXT", "Meeting notes final version.txt"},
      {"meetin~1.txt", "Meeting notes final version.txt"},
      {"readme", "README"},
      {"SUB", "sub"},
      {"-n", "-n"},  // an option, though an entry has its name
      {"-N", "-N"},
      {"/x", "/x"},
      {"NOTHING.TXT", "NOTHING.TXT"},
      {"*.TXT", "*.TXT"},
      {"sub/INNER.TXT", "sub/INNER.TXT"},
      {"two words", "two words"},
      {".", "."},
      {"..", ".."},
      {"SUB\\INNER.TXT", work + "/sub/inner.txt"},  // a DOS path, as before
      {"C:\\WORK\\NEW.TXT", work + "/NEW.TXT"},
      {"SUB\\", work + "/sub/"},  // a directory, named as one
      {"C:\\WORK\\", work + "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::host_argument(dos, c.word), c.reaches) << c.word;
}

// A variable the program is given replaces the host's of the same name, and
// only that one: ORVT_A must not take ORVT_AB with it.
TEST(ProgramEnvironment, ReplacesOnlyTheSameName) {
  ::setenv("ORVT_A", "host", 1);
  ::setenv("ORVT_AB", "kept", 1);
  const std::vector<std::string> env = host::program_environment({"ORVT_A=new", "ORVT_C=added"});
  ::unsetenv("ORVT_A");
  ::unsetenv("ORVT_AB");
  auto count = [&](const std::string& entry) { return std::count(env.begin(), env.end(), entry); };
  EXPECT_EQ(count("ORVT_A=new"), 1);
  EXPECT_EQ(count("ORVT_A=host"), 0);
  EXPECT_EQ(count("ORVT_AB=kept"), 1);
  EXPECT_EQ(count("ORVT_C=added"), 1);
}

// --- Terminal -------------------------------------------------------------

class TerminalTest : public ::testing::Test {
 protected:
  host::Adapter adapter;  // powers on in mode 3
  host::Terminal terminal{adapter};
};

TEST_F(TerminalTest, OutputLandsOnTheTextScreenWithTheCursorAfterIt) {
  terminal.write("hello\r\nworld");
  EXPECT_EQ(adapter.text_line(0), "hello");
  EXPECT_EQ(adapter.text_line(1), "world");
  EXPECT_EQ(adapter.cursor_row(), 1);
  EXPECT_EQ(adapter.cursor_col(), 5);
}

TEST_F(TerminalTest, ColoursBecomeCgaAttributes) {
  struct Case {
    const char* sgr;
    uint8_t attr;
  };
  const Case cases[] = {
      {"", 0x07},            // default: light grey on black
      {"\x1b[31m", 0x04},    // red
      {"\x1b[33m", 0x06},    // yellow is CGA brown
      {"\x1b[34;47m", 0x71}, // blue on white
      {"\x1b[1;34m", 0x09},  // bold brightens
      {"\x1b[94m", 0x09},    // bright blue
      {"\x1b[7m", 0x70},     // reverse
      {"\x1b[44m", 0x17},    // blue background
      {"\x1b[38;5;203m", 0x0C},  // a 256-colour light red: the nearest CGA colour
  };
  for (const Case& c : cases) {
    terminal.write(std::string("\x1b[0m\x1b[H") + c.sgr + "X");
    EXPECT_EQ(adapter.text_cell(0, 0).attr, c.attr) << "sgr " << (c.sgr + (c.sgr[0] ? 1 : 0));
  }
}

TEST_F(TerminalTest, UnicodeBecomesCp437) {
  terminal.write("\xc3\xa9\xe2\x94\x80\xe2\x96\x88\xe2\x82\xac");  // é ─ █ €
  EXPECT_EQ(adapter.text_cell(0, 0).ch, 0x82);
  EXPECT_EQ(adapter.text_cell(0, 1).ch, 0xC4);
  EXPECT_EQ(adapter.text_cell(0, 2).ch, 0xDB);
  EXPECT_EQ(adapter.text_cell(0, 3).ch, '?');  // the euro sign is not on the PC
}

TEST_F(TerminalTest, LineDrawingSetGivesBoxCharacters) {
  terminal.write("\x1b(0lqk\x1b(B");
  EXPECT_EQ(adapter.text_cell(0, 0).ch, 0xDA);
  EXPECT_EQ(adapter.text_cell(0, 1).ch, 0xC4);
  EXPECT_EQ(adapter.text_cell(0, 2).ch, 0xBF);
}

TEST_F(TerminalTest, ScrollsAtTheBottomAndClears) {
  for (int i = 0; i < 30; ++i) terminal.write("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(adapter.text_line(0), "line 6");
  EXPECT_EQ(adapter.text_line(23), "line 29");
  EXPECT_EQ(adapter.text_line(24), "");
  terminal.write("\x1b[2J\x1b[H");
  for (int r = 0; r < host::Terminal::kRows; ++r) EXPECT_EQ(adapter.text_line(r), "") << r;
  EXPECT_EQ(adapter.cursor_row(), 0);
}

// Scrolls, inserted and deleted lines and characters move what the screen
// shows, colours with it, inside the scroll region only, whichever way.
TEST_F(TerminalTest, MovedTextKeepsItsCellsAndLeavesTheRestAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;  // rows 0.. as they must read
  };
  const std::string four = "\x1b[H\x1b[2Jone\r\ntwo\r\nthree\r\nfour";
  const Case cases[] = {
      {"region scrolls up", four + "\x1b[2;3r\x1b[3;1H\nnew\x1b[r", {"one", "three", "new", "four"}},
      {"region scrolls down", four + "\x1b[2;3r\x1b[2;1H\x1bMnew\x1b[r", {"one", "new", "two", "four"}},
      {"lines inserted", four + "\x1b[2;1H\x1b[2L", {"one", "", "", "two", "three", "four"}},
      {"lines deleted", four + "\x1b[2;1H\x1b[2M", {"one", "four", ""}},
      {"characters deleted", "\x1b[H\x1b[2Jabcdef\x1b[1;2H\x1b[2P", {"adef"}},
      {"characters inserted", "\x1b[H\x1b[2Jabcdef\x1b[1;2H\x1b[2@XY", {"aXYbcdef"}},
      // Left and right margins: columns 2-4 of rows 2-4 scroll alone.
      {"margins scroll down", four + "\x1b[?69h\x1b[2;4r\x1b[2;4s\x1b[T\x1b[?69l\x1b[r", {"one", "t", "two e", "fhre"}},
      {"margins scroll up", four + "\x1b[?69h\x1b[2;4r\x1b[2;4s\x1b[S\x1b[?69l\x1b[r", {"one", "thre", "toure", "f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal.write(c.bytes);
    for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(adapter.text_line(int(r)), c.rows[r]) << r;
  }
  // A coloured bottom line scrolled up keeps its attribute; the new bottom
  // line is blank in the default colours.
  terminal.write("\x1b[H\x1b[2J\x1b[25;1H\x1b[31mred\x1b[0m\r\n");
  EXPECT_EQ(adapter.text_line(23), "red");
  EXPECT_EQ(adapter.text_cell(23, 0).attr, 0x04);
  EXPECT_EQ(adapter.text_cell(24, 0).ch, ' ');
  EXPECT_EQ(adapter.text_cell(24, 0).attr, 0x07);
}

TEST_F(TerminalTest, HidesAndShowsTheCursor) {
  terminal.write("\x1b[?25l");
  EXPECT_FALSE(adapter.cursor_visible());
  terminal.write("\x1b[?25h");
  EXPECT_TRUE(adapter.cursor_visible());
}

TEST(TerminalSeed, KeepsWhatTheScreenAlreadyShows) {
  host::Adapter adapter;
  adapter.set_text_cell(2, 0, 'A', 0x1E);
  adapter.set_text_cell(2, 1, 0x01, 0x07);  // a smiley, not a control code
  adapter.set_cursor(3, 4);
  host::Terminal terminal(adapter);
  EXPECT_EQ(adapter.text_cell(2, 0).ch, 'A');
  EXPECT_EQ(adapter.text_cell(2, 0).attr, 0x1E);
  EXPECT_EQ(adapter.text_cell(2, 1).ch, 0x01);
  EXPECT_EQ(adapter.cursor_row(), 3);
  EXPECT_EQ(adapter.cursor_col(), 4);
  terminal.write("x");
  EXPECT_EQ(adapter.text_cell(3, 4).ch, 'x');
}

TEST_F(TerminalTest, KeysBecomeTerminalBytes) {
  struct Case {
    uint8_t ch, scan;
    const char* bytes;
  };
  const Case cases[] = {
      {'a', 0x1E, "a"},         {'A', 0x1E, "A"},         {0x0D, 0x1C, "\r"},
      {0x1B, 0x01, "\x1b"},     {0x09, 0x0F, "\t"},       {0x08, 0x0E, "\x7f"},
      {0x08, 0x23, "\x08"},     // Ctrl+H stays ^H
      {0x03, 0x2E, "\x03"},     // Ctrl+C
      {0x82, 0x00, "\xc3\xa9"}, // CP437 é as UTF-8
      {0, 0x48, "\x1b[A"},      {0, 0x50, "\x1b[B"},      {0, 0x4D, "\x1b[C"},
      {0, 0x4B, "\x1b[D"},      {0, 0x47, "\x1b[H"},      {0, 0x4F, "\x1b[F"},
      {0, 0x49, "\x1b[5~"},     {0, 0x51, "\x1b[6~"},     {0, 0x52, "\x1b[2~"},
      {0, 0x53, "\x1b[3~"},     {0, 0x3B, "\x1bOP"},      {0, 0x3E, "\x1bOS"},
      {0, 0x3F, "\x1b[15~"},    {0, 0x44, "\x1b[21~"},    {0, 0x0F, "\x1b[Z"},
      {0, 0x2D, "\x1bx"},       // Alt+X
      {0, 0x78, "\x1b" "1"},    // Alt+1
      {0, 0x98, "\x1b[1;3A"},   // Alt+Up
      {0, 0x73, "\x1b[1;5D"},   // Ctrl+Left
      {0xE0, 0x48, "\x1b[A"},   // a grey cursor key
      {0, 0xA5, ""},            // Alt+Tab: no terminal sequence
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal.key_bytes(c.ch, c.scan), c.bytes)
        << "ch " << int(c.ch) << " scan " << std::hex << int(c.scan);
}

TEST_F(TerminalTest, CursorKeysFollowApplicationMode) {
  terminal.write("\x1b[?1h");  // what full-screen programs switch on
  EXPECT_EQ(terminal.key_bytes(0, 0x48), "\x1bOA");
  terminal.write("\x1b[?1l");
  EXPECT_EQ(terminal.key_bytes(0, 0x48), "\x1b[A");
}

TEST_F(TerminalTest, AnswersStatusQueries) {
  terminal.write("\x1b[3;7H\x1b[6n");  // where is the cursor?
  EXPECT_EQ(terminal.take_replies(), "\x1b[3;7R");
  EXPECT_EQ(terminal.take_replies(), "");
}

// Nothing until the program turns mouse reporting on; then xterm's reports
// in the encoding it chose, the wheel as buttons 4 and 5.
TEST_F(TerminalTest, MouseReachesTheProgramOnlyInItsMouseMode) {
  EXPECT_EQ(terminal.mouse_button(1, true, 4, 9), "");
  EXPECT_EQ(terminal.mouse_move(5, 5), "");
  terminal.write("\x1b[?1000h\x1b[?1006h");  // clicks, SGR encoding
  EXPECT_EQ(terminal.mouse_button(1, true, 4, 9), "\x1b[<0;10;5M");
  EXPECT_EQ(terminal.mouse_button(1, false, 4, 9), "\x1b[<0;10;5m");
  EXPECT_EQ(terminal.mouse_button(3, true, 0, 0), "\x1b[<2;1;1M");
  EXPECT_EQ(terminal.mouse_button(3, false, 0, 0), "\x1b[<2;1;1m");
  EXPECT_EQ(terminal.mouse_button(4, true, 24, 79), "\x1b[<64;80;25M");
  EXPECT_EQ(terminal.mouse_button(5, true, 99, 99), "\x1b[<65;80;25M");  // cut to the screen
  EXPECT_EQ(terminal.mouse_move(3, 3), "");  // clicks only: no motion
  terminal.write("\x1b[?1003h");           // every motion
  EXPECT_EQ(terminal.mouse_move(2, 7), "\x1b[<35;8;3M");
  terminal.write("\x1b[?1003l\x1b[?1000l");
  EXPECT_EQ(terminal.mouse_button(1, true, 4, 9), "");
}

// --- Programs through 4B00h ----------------------------------------------

// A front-end that lets a test act on each poll (type into a running
// program once it is ready).
class HookFrontend final : public host::Frontend {
 public:
  explicit HookFrontend(std::function<bool(host::Machine&)> hook) : hook_(std::move(hook)) {}
  bool pump(host::Machine& machine) override { return hook_(machine); }
  void present(host::Adapter&) override {}
  void wait(int) override {}

 private:
  std::function<bool(host::Machine&)> hook_;
};

class ExecTest : public MachineTest {
 protected:
  // Copies a test program into C: under `name` with the given mode.
  void install(const char* program, const char* name, fs::perms perms = fs::perms::owner_all) {
    fs::path to = host_path(name);
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(ORV_TEST_PROGRAMS_DIR) / program, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, perms);
  }

  uint16_t exec(const char* path, const char* args) {
    return testing_support::exec_with_tail(path, args);
  }


  // The text screen as one string, lines joined (long lines wrap).
  std::string screen() {
    std::string all;
    for (int r = 0; r < host::Adapter::kTextRows; ++r) all += machine().adapter().text_line(r);
    return all;
  }
};

TEST_F(ExecTest, ProgramOutputShowsWithArgumentsAndWorkingDirectory) {
  install("argecho", "ARGECHO.COM");
  make_dir("SUB");
  write_file("SUB/FILE.TXT", "x");
  ASSERT_EQ(exec("C:\\ARGECHO.COM", "hello \"two words\" C:\\SUB\\FILE.TXT /X "), 0);
  std::string s = screen();
  EXPECT_NE(s.find("[hello]"), std::string::npos) << s;
  EXPECT_NE(s.find("[two words]"), std::string::npos) << s;
  EXPECT_NE(s.find("[" + host_path("SUB/FILE.TXT").string() + "]"), std::string::npos) << s;
  EXPECT_NE(s.find("[/X]"), std::string::npos) << s;
  EXPECT_NE(s.find("cwd=" + host_path("").parent_path().string()), std::string::npos) << s;
  EXPECT_NE(s.find("drives="), std::string::npos);
  EXPECT_EQ(s.find("drives=(none)"), std::string::npos) << s;
  EXPECT_NE(s.find("term=xterm"), std::string::npos) << s;
}

TEST_F(ExecTest, NewPathsInArgumentsBecomeHostPathsInTheirDirectory) {
  install("argecho", "ARGECHO.COM");
  make_dir("DEST");
  ASSERT_EQ(exec("C:\\ARGECHO.COM", "C:\\DEST\\NEW.TXT"), 0);
  EXPECT_NE(screen().find(host_path("DEST").string() + "/NEW.TXT]"), std::string::npos) << screen();
}

TEST_F(ExecTest, ExtensionlessHostProgramRunsAsNameExe) {
  install("argecho", "tool");
  EXPECT_EQ(exec("C:\\TOOL.EXE", "ok"), 0);
  EXPECT_NE(screen().find("[ok]"), std::string::npos) << screen();
}

TEST_F(ExecTest, StartFailuresGiveDosErrors) {
  install("argecho", "NOEXEC.COM", fs::perms::owner_read | fs::perms::owner_write);
  make_dir("DIR.EXE");
  write_file("PLAIN.BAT", "echo hi\r\n");
  struct Case {
    const char* path;
    uint16_t code;
  };
  const Case cases[] = {
      {"C:\\MISSING.EXE", DOSERR_FILE_NOT_FOUND},
      {"C:\\NODIR\\X.EXE", DOSERR_PATH_NOT_FOUND},
      {"C:\\NOEXEC.COM", DOSERR_INVALID_FORMAT},
      {"C:\\DIR.EXE", DOSERR_INVALID_FORMAT},
      {"C:\\PLAIN.BAT", DOSERR_INVALID_FORMAT},  // no COMMAND.COM to run it
  };
  for (const Case& c : cases) EXPECT_EQ(exec(c.path, ""), c.code) << c.path;
  EXPECT_EQ(screen(), "");  // nothing ran
}

TEST_F(ExecTest, BatchFileRunsThroughCommandInterpreter) {
  install("argecho", "COMMAND.COM");
  write_file("JOB.BAT", "echo hi\r\n");
  ASSERT_EQ(exec("C:\\JOB.BAT", "one"), 0);
  std::string s = screen();
  // COMMAND.COM works in DOS paths: the batch file's, the tail as given.
  EXPECT_NE(s.find("[/C][C:\\JOB.BAT][one]"), std::string::npos) << s;
  write_file("Long Name Dir/my job.bat", "echo hi\r\n");
  ASSERT_EQ(exec("C:\\LONGNA~1\\MYJOB~1.BAT", "C:\\X"), 0);
  s = screen();
  EXPECT_NE(s.find("[/C][C:\\LONGNA~1\\MYJOB~1.BAT][C:\\X]"), std::string::npos) << s;
}

TEST_F(ExecTest, ProgramReceivesTheKeysTyped) {
  install("readkeys", "READKEYS.COM");
  int stage = 0;
  machine().set_frontend(std::make_unique<HookFrontend>([this, &stage](host::Machine& m) {
    if (stage == 0 && m.adapter().text_line(0) == "ready") {
      press("a");
      press("ENTER");
      press("UP");
      stage = 1;
      return true;
    }
    return false;
  }));
  ASSERT_EQ(exec("C:\\READKEYS.COM", "5"), 0);
  EXPECT_EQ(machine().adapter().text_line(1), "keys: 61 0d 1b 5b 41");
}

// The host mouse on the text screen: pixels of mode 3 (640 x 400) become
// cells, buttons and the wheel reach a program in its mouse mode.
TEST_F(ExecTest, ProgramInMouseModeReceivesClicksAndWheel) {
  install("readkeys", "READKEYS.COM");
  write_file("MOUSE.COM",
             "#!/bin/sh\nprintf '\\033[?1000h\\033[?1006h'\nexec ./READKEYS.COM 31\n");
  fs::permissions(host_path("MOUSE.COM"), fs::perms::owner_all);
  int stage = 0;
  machine().set_frontend(std::make_unique<HookFrontend>([&stage](host::Machine& m) {
    if (stage == 0 && m.adapter().text_line(0) == "ready") {
      m.mouse().move_to(72, 64);  // column 9, row 4
      m.mouse().set_buttons(1);   // press and release in one go
      m.mouse().set_buttons(0);
      m.mouse().wheel(1);         // towards the user: down
      stage = 1;
      return true;
    }
    return false;
  }));
  ASSERT_EQ(exec("C:\\MOUSE.COM", ""), 0);
  auto hex = [](const std::string& bytes) {
    std::string out = "keys:";
    char buf[4];
    for (unsigned char c : bytes) {
      std::snprintf(buf, sizeof buf, " %02x", c);
      out += buf;
    }
    return out;
  };
  const std::string line = machine().adapter().text_line(1) + machine().adapter().text_line(2);
  EXPECT_EQ(line, hex("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<65;10;5M"));
}

// A program that closed its input channel (or ended with input still on its
// way) does not take the machine down: what the channel cannot take is lost.
TEST_F(ExecTest, InputForAClosedChannelIsDropped) {
  install("readkeys", "READKEYS.COM");
  write_file("DEAF.COM", "#!/bin/sh\neval \"exec $ORVANDEL_INPUT_FD<&-\"\nexec ./READKEYS.COM 1\n");
  fs::permissions(host_path("DEAF.COM"), fs::perms::owner_all);
  int stage = 0;
  machine().set_frontend(std::make_unique<HookFrontend>([this, &stage](host::Machine& m) {
    if (stage == 0 && m.adapter().text_line(0) == "ready") {
      m.mouse().move_to(72, 64);  // the channel hears it: nobody reads there
      m.mouse().set_buttons(1);
      m.mouse().set_buttons(0);
      press("a");
      stage = 1;
      return true;
    }
    return false;
  }));
  ASSERT_EQ(exec("C:\\DEAF.COM", ""), 0);
  EXPECT_EQ(machine().adapter().text_line(1), "keys: 61");
}

// The screensaver ends on what a terminal never passes on: Shift alone,
// pointer motion, a click.
TEST_F(ExecTest, ScreensaverEndsOnAModifierMotionOrClick) {
  const fs::path stars = fs::path(ORVANDEL_RUNTIME_DIR) / "SCRNSVRS" / "STARS.EXE";
  ASSERT_TRUE(fs::exists(stars)) << stars;
  fs::copy_file(stars, host_path("STARS.EXE"));
  const std::function<void(host::Machine&)> wakes[] = {
      [](host::Machine& m) { m.keyboard().note_press(); },
      [](host::Machine& m) { m.mouse().move_to(10, 10); },
      [](host::Machine& m) {
        m.mouse().set_buttons(2);
        m.mouse().set_buttons(0);
      },
  };
  for (const auto& wake : wakes) {
    int polls = 0;
    machine().set_frontend(std::make_unique<HookFrontend>([&](host::Machine& m) {
      ++polls;
      // The stars are up once something shows on the cleared screen.
      if (polls < 100000 && screen().find_first_not_of(' ') == std::string::npos) return false;
      if (polls > 200000) throw std::runtime_error("the screensaver did not end");
      wake(m);
      return true;
    }));
    EXPECT_EQ(exec("C:\\STARS.EXE", ""), 0);
  }
}

TEST_F(ExecTest, ReturnCodeOfTheLastProgramThroughFunction4Dh) {
  write_file("RC.COM", "#!/bin/sh\nexit \"$1\"\n");
  write_file("KILLED.COM", "#!/bin/sh\nkill -TERM $$\n");
  fs::permissions(host_path("RC.COM"), fs::perms::owner_all);
  fs::permissions(host_path("KILLED.COM"), fs::perms::owner_all);
  struct Case {
    const char* path;
    const char* args;
    uint16_t start, code;
  };
  const Case cases[] = {
      {"C:\\RC.COM", "7", 0, 7},
      {"C:\\RC.COM", "0", 0, 0},
      {"C:\\RC.COM", "300", 0, 300 & 0xFF},  // only the low byte, as on DOS
      {"C:\\KILLED.COM", "", 0, DOS_END_BREAK << 8 | 0xFF},
      {"C:\\RC.COM", "5", 0, 5},
      // A failed start clears the code the previous program left.
      {"C:\\MISSING.COM", "", DOSERR_FILE_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exec(c.path, c.args), c.start) << c.path << " " << c.args;
    EXPECT_EQ(dos_get_return_code(), c.code) << c.path << " " << c.args;
  }
  EXPECT_EQ(host::ProgramRunner::return_code_of(-1), 0xFF);  // not learned: never 0
}

TEST_F(ExecTest, AProgramGetsTheRunsNamesForItsOwnLifetime) {
  make_dir("Long directory");
  write_file("NAMES.COM", "#!/bin/sh\necho \"$ORVANDEL_NAMES\" > names-path.txt\ncat \"$ORVANDEL_NAMES\"\n");
  fs::permissions(host_path("NAMES.COM"), fs::perms::owner_all);
  ASSERT_EQ(exec("C:\\NAMES.COM", ""), 0);
  const std::string s = screen();  // the table's tabs show as blanks
  EXPECT_LT(s.find("Long directory"), s.find("LONGDI~1")) << s;
  EXPECT_NE(s.find("LONGDI~1"), std::string::npos) << s;
  std::string path = read_file("names-path.txt");
  while (!path.empty() && path.back() == '\n') path.pop_back();
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path)) << "removed once the program has ended";
}

TEST_F(ExecTest, ShellConsoleTextFollowsWhereTheProgramLeftTheCursor) {
  install("argecho", "ARGECHO.COM");
  ASSERT_EQ(exec("C:\\ARGECHO.COM", "x"), 0);
  int row = machine().adapter().cursor_row();
  dos_write_console("Press any key to return to shell.\n");
  EXPECT_EQ(machine().adapter().text_line(row), "Press any key to return to shell.");
  // The line feed of the console starts the next line at its first column.
  EXPECT_EQ(machine().adapter().cursor_row(), row + 1);
  EXPECT_EQ(machine().adapter().cursor_col(), 0);
}

}  // namespace
