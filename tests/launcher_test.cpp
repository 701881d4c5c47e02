// The program launcher: the command tail and parameter block, the search
// order along the PATH, drive selection, a full run (working directory,
// arguments, the key wait, what is put back) and every failure message.
// The programs are small host shell scripts that log what they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/keys.h"
#include "platform/dos.h"
#include "support/desktop_fixture.h"
#include "ui/launcher.h"
#include "ui/msgbox.h"

namespace fs = std::filesystem;

namespace {

// Starts small host scripts through the launcher and compares what they logged with what they
// should have been given. Most runs prepare files, the search path and any answers to a message
// box or key wait first, since the launcher blocks until it is answered. Afterwards the log shows
// the arguments and working directory, while the drive, directory, video mode and interrupt
// vectors show whether the shell was restored. Failures must leave their message in boxes and the
// log empty. The tail and parameter block are checked byte by byte without a shell.
class LauncherTest : public DesktopFixture {
 protected:
  void configure(host::Options& options) override {
    // Adds a second drive in its own host directory, for the tests that leave C:.
    options.drives.push_back({'D', other_.path().string()});
  }
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
  }
  // A program that appends its arguments ("a|b|", just "|" for none) and its working
  // directory to LOG.TXT, one line each.
  void install(const std::string& name, const fs::path& root) {
    const fs::path file = root / name;
    fs::create_directories(file.parent_path());
    // The log's full host path is written into the script, so the output goes to one file whatever
    // directory the program runs in. It appends, so a program started twice would show.
    write_host(file, "#!/bin/sh\n{ printf '%s|' \"$@\"; echo; pwd; } >> '" +
                         host_path("LOG.TXT").string() + "'\n");
    // The host runs the script only if it has execute permission.
    fs::permissions(file, fs::perms::owner_all);
  }
  void install(const std::string& name) { install(name, host_path("")); }
  static void write_host(const fs::path& file, const std::string& text) {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string log() { return read_file("LOG.TXT"); }
  // Resolves symbolic links, so that a temporary directory reached through one still compares
  // equal to its real path.
  std::string dir_of(const fs::path& p) { return fs::canonical(p).string(); }
  // The key that ends "Press any key to return to shell.", once it shows.
  void answer_key_wait() {
    input().key_once_written("X", "Press any key to return to shell.", machine());
  }
  std::string current_directory() {
    char buffer[64];
    // Drive 0 asks for the current drive. DOS gives the path without drive letter and leading
    // backslash, so both are put in front; in the root the result is just "C:\".
    dos_get_directory(0, buffer);
    // DOS numbers drives from 0 here: 2 gives 'C'.
    return std::string(1, char('A' + dos_get_drive())) + ":\\" + buffer;
  }

  testing_support::TempDir other_;
};

struct TailCase {
  const char* name;
  const char* args;
  std::vector<uint8_t> want;
};

// "/C DIR" has 6 characters and one added space, so the count is 7. Null arguments add no space
// and count 0, whereas an empty string still gets its space and counts 1.
TEST(CommandTail, CountsTheArgumentsAndTheirSpaceButNotTheReturn) {
  const TailCase cases[] = {
      {"no arguments", nullptr, {0, 0x0D}},
      {"empty arguments", "", {1, ' ', 0x0D}},
      {"/C DIR", "/C DIR", {7, '/', 'C', ' ', 'D', 'I', 'R', ' ', 0x0D}},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t tail[COMMAND_TAIL_SIZE + 1];
    std::memset(tail, 0xAA, sizeof tail);
    ASSERT_TRUE(build_command_tail(tail, c.args));
    EXPECT_EQ(std::vector<uint8_t>(tail, tail + c.want.size()), c.want);
    // The filler byte behind the expected bytes must survive, which shows that nothing is written
    // past the return.
    EXPECT_EQ(tail[c.want.size()], 0xAA);
  }
}

// 124 characters need a count byte, a space and the return as well: 127 bytes, indexes 0 to 126.
// One character more is refused before anything is written, so the whole buffer still holds the
// filler.
TEST(CommandTail, FillsTheBlockExactlyAtTheLimitAndRefusesOneMore) {
  uint8_t tail[COMMAND_TAIL_SIZE + 1];
  std::memset(tail, 0xAA, sizeof tail);
  const std::string longest(124, 'a');
  ASSERT_TRUE(build_command_tail(tail, longest.c_str()));
  EXPECT_EQ(tail[0], 125);
  EXPECT_EQ(tail[125], ' ');
  EXPECT_EQ(tail[126], 0x0D);
  EXPECT_EQ(tail[127], 0xAA);  // the canary past the block
  std::memset(tail, 0xAA, sizeof tail);
  EXPECT_FALSE(build_command_tail(tail, (longest + "b").c_str()));
  for (uint8_t byte : tail) ASSERT_EQ(byte, 0xAA);
}

TEST(ParameterBlock, HoldsTheEnvironmentTailAndBothFcbsLittleEndian) {
  uint8_t block[PARAMETER_BLOCK_SIZE];
  std::memset(block, 0xAA, sizeof block);
  // A zero environment word makes DOS pass on the parent's environment. The two FCB pointers are
  // offsets 5C and 6C in the segment given last, each stored offset first. The filler proves that
  // the zero bytes are really written.
  build_parameter_block(block, FarAddress{0x1234, 0x5678}, 0x0ABC);
  const std::vector<uint8_t> want = {0,    0,    0x34, 0x12, 0x78, 0x56, 0x5C, 0x00,
                                     0xBC, 0x0A, 0x6C, 0x00, 0xBC, 0x0A, 0,    0};
  EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof block), want);
}

struct FindCase {
  const char* name;
  std::vector<const char*> files;  // host paths below C:\ (a trailing '/': a directory)
  const char* path;
  const char* program;
  const char* want;  // null: not found
};

// The extension is the outer loop of the search: COM is tried here and along the whole PATH before
// EXE is tried anywhere, and BAT comes last. So BIN\EDIT.COM wins over an EDIT.EXE in the current
// directory. A program found here comes back without a directory.
TEST_F(LauncherTest, FindsComAlongTheWholePathBeforeExeAndExeBeforeBat) {
  // 79 characters, which "\X.COM" would bring to 85. Only this element is skipped; the search goes
  // on with the next.
  const std::string long_element = "C:\\" + std::string(76, 'L');
  const std::string long_path = long_element + ";C:\\B";
  const FindCase cases[] = {
      {"COM on the PATH beats EXE here", {"EDIT.EXE", "BIN/EDIT.COM"}, "C:\\BIN", "EDIT",
       "C:\\BIN\\EDIT.COM"},
      {"here before the PATH", {"EDIT.COM", "BIN/EDIT.COM"}, "C:\\BIN", "EDIT", "EDIT.COM"},
      {"a name with a dot is looked for as it is", {"TOOL.COM", "BIN/TOOL.EXE"}, "C:\\BIN",
       "TOOL.EXE", "C:\\BIN\\TOOL.EXE"},
      {"the first PATH element is searched", {"A/X.COM", "B/X.COM"}, "C:\\A;C:\\B", "X",
       "C:\\A\\X.COM"},
      {"EXE anywhere before BAT", {"A/RUN.BAT", "B/RUN.EXE"}, "C:\\A;C:\\B", "RUN",
       "C:\\B\\RUN.EXE"},
      {"BAT last", {"B/GO.BAT"}, "C:\\A;C:\\B", "GO", "C:\\B\\GO.BAT"},
      {"an empty element ends the search", {"B/X.COM"}, "C:\\A;;C:\\B", "X", nullptr},
      {"directories do not count", {"X.COM/"}, "C:\\A", "X", nullptr},
      {"no PATH", {"BIN/EDIT.COM"}, nullptr, "EDIT", nullptr},
      {"a bare name longer than 9", {}, "C:\\A", "ABCDEFGHIJ", nullptr},
      {"an element too long for the name is passed over", {"B/X.COM"}, long_path.c_str(), "X",
       "C:\\B\\X.COM"},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : c.files) {
      const std::string name = f;
      if (name.back() == '/')
        make_dir(name);
      else
        write_file(name, "x");
    }
    path_env = c.path;
    // The name found is a heap block that the caller frees. Once it is freed the count must match
    // again, also when nothing was found.
    const size_t blocks = live_blocks();
    char* found = find_program(c.program);
    if (c.want) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.want);
    } else {
      EXPECT_EQ(found, nullptr);
    }
    mem_free(found);
    EXPECT_EQ(live_blocks(), blocks);
    // Cuts the name at its first slash, so "BIN/EDIT.COM" removes BIN; without a slash find gives
    // npos and the name stays whole. Anything left over could be found by the next case.
    for (const char* f : c.files) remove_file(std::string(f).substr(0, std::string(f).find('/')));
  }
}

TEST_F(LauncherTest, SelectDriveTakesEitherCaseAndRestoreGoesBack) {
  ASSERT_EQ(dos_get_drive(), 2);
  select_drive('d');
  EXPECT_EQ(dos_get_drive(), 3);
  // One more than the number dos_get_drive gave before the switch, which was 2; restore_drive
  // still has to end at 2.
  EXPECT_EQ(saved_drive, 3);
  restore_drive();
  EXPECT_EQ(dos_get_drive(), 2);
  select_drive('D');
  EXPECT_EQ(dos_get_drive(), 3);
  restore_drive();
  EXPECT_EQ(dos_get_drive(), 2);
}

// The program is in C:\BIN but has to run in SUB, and "one two" must arrive as two arguments. The
// break and critical error vectors, 23h and 24h, must be the shell's own again afterwards.
TEST_F(LauncherTest, RunsInTheWorkingDirectoryAndPutsEverythingBack) {
  install("BIN/SHOW.COM");
  make_dir("SUB");
  path_env = "C:\\BIN";
  const std::string before = current_directory();
  run_program("SUB", "SHOW", "one two", LAUNCH_NO_WAIT);
  EXPECT_EQ(log(), "one|two|\n" + dir_of(host_path("SUB")) + "\n");
  EXPECT_EQ(video_mode, 0x12);
  EXPECT_EQ(current_directory(), before);
  EXPECT_EQ(dos_get_vector(0x24), &critical_error_handler);
  EXPECT_EQ(dos_get_vector(0x23), &break_handler);
  EXPECT_EQ(machine().console_log().find("Press any key"), std::string::npos);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LauncherTest, WorkingDirectoryOnAnotherDriveIsLeftAgainAfterwards) {
  install("TOOLS/SHOW.COM");
  fs::create_directories(other_.path() / "DATA");
  run_program("d:\\DATA", "C:\\TOOLS\\SHOW.COM", nullptr, LAUNCH_NO_WAIT);
  EXPECT_EQ(log(), "|\n" + dir_of(other_.path() / "DATA") + "\n");  // no arguments
  EXPECT_EQ(dos_get_drive(), 2);
}

// The search gives plain "HERE.COM", which means nothing once SUB is the current directory. The
// launcher must therefore tie the name to its original directory before it changes over.
TEST_F(LauncherTest, AProgramFoundHereStillRunsFromAnotherWorkingDirectory) {
  install("HERE.COM");
  make_dir("SUB");
  run_program("SUB", "HERE", "", LAUNCH_NO_WAIT);
  EXPECT_EQ(log(), "|\n" + dir_of(host_path("SUB")) + "\n");
  EXPECT_TRUE(boxes.empty());
}

// A program named with '/' or '\\', run in another working directory.
TEST_F(LauncherTest, ProgramsNamedWithEitherSlashRunFromAnotherWorkingDirectory) {
  install("TOOLS/SHOW.COM");
  make_dir("SUB");
  for (const char* name : {"C:/TOOLS/SHOW.COM", "C:\\TOOLS\\SHOW.COM", "\\TOOLS\\SHOW.COM",
                           "TOOLS/SHOW.COM"}) {
    SCOPED_TRACE(name);
    // The scripts append to the log, so without this the second spelling would be compared with
    // two runs.
    remove_file("LOG.TXT");
    run_program("SUB", name, "x", LAUNCH_NO_WAIT);
    EXPECT_EQ(log(), "x|\n" + dir_of(host_path("SUB")) + "\n");
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(LauncherTest, KeyWaitAsksForAKeyBeforeTheShellComesBack) {
  install("SHOW.COM");
  // Queued first, because run_program does not return until the key has come.
  answer_key_wait();
  run_program(nullptr, "SHOW", nullptr, LAUNCH_KEY_WAIT);
  EXPECT_NE(machine().console_log().find("Press any key to return to shell.\n"), std::string::npos);
  EXPECT_TRUE(input().done());
  EXPECT_FALSE(key_waiting());  // the key was taken by the wait
}

// The command interpreter is itself looked up along the PATH and gets "/C DIR", which the script
// logs as two arguments. The result 1 means the command was started.
TEST_F(LauncherTest, RunCommandGoesThroughCommandComWithSlashC) {
  install("BIN/COMMAND.COM");
  path_env = "C:\\BIN";
  answer_key_wait();
  EXPECT_EQ(run_command(nullptr, "DIR"), 1);
  EXPECT_EQ(log(), "/C|DIR|\n" + dir_of(host_path("")) + "\n");
}

struct FailureCase {
  const char* name;
  const char* dir;
  std::string program;
  std::string args;  // "-" for none
  std::string message;
};

// A bare name fails in the launcher's own search, while a name with a path reaches DOS and brings
// back its code: 2 for no file, 3 for no path, 11 for a bad format. The length cases are each one
// over the limit: 3 + 78 = 81 characters, 10 and 125.
TEST_F(LauncherTest, EveryFailureIsShownAndNothingRuns) {
  install("SHOW.COM");
  write_file("PLAIN.EXE", "not a program");  // neither host nor DOS
  const FailureCase cases[] = {
      {"not found", nullptr, "NOPE", "-", "Error: Cannot find NOPE"},
      {"no such file", nullptr, "C:\\NOPE.COM", "-", "Error: Error code: 2"},
      {"no such directory", nullptr, "C:\\NODIR\\NOPE.COM", "-", "Error: Error code: 3"},
      {"not a program", nullptr, "C:\\PLAIN.EXE", "-", "Error: Error code: 11"},
      {"working directory missing", "NODIR", "SHOW", "-", "Error: Error code: 3"},
      {"path too long", nullptr, "C:\\" + std::string(78, 'X'), "-",
       "Error: Program name too long (at most 80 characters)."},
      {"bare name too long", nullptr, "ABCDEFGHIJ", "-",
       "Error: Program name too long (at most 9 characters without extension)."},
      {"arguments too long", nullptr, "SHOW", std::string(125, 'a'),
       "Error: Arguments too long (at most 124 characters)."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    answer_box();
    const std::string before = current_directory();
    run_program(c.dir, c.program.c_str(), c.args == "-" ? nullptr : c.args.c_str(), LAUNCH_NO_WAIT);
    // Exactly one message per failure; a second box would make the lists differ.
    EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    EXPECT_EQ(video_mode, 0x12);
    EXPECT_EQ(current_directory(), before);
  }
  // The log is never cleared in the loop, so this one check covers every case.
  EXPECT_EQ(log(), "");
}

TEST_F(LauncherTest, CommandTooLongIsRefused) {
  install("COMMAND.COM");
  answer_box();
  // 124 characters are one over the limit; the result is 0, and COMMAND.COM is not started
  // although it is there.
  EXPECT_EQ(run_command(nullptr, std::string(124, 'c').c_str()), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Command too long (at most 123 characters)."});
  EXPECT_EQ(log(), "");
}

TEST_F(LauncherTest, OutOfMemoryIsReportedAndLeavesNothingBehind) {
  install("SHOW.COM");
  // The window list's arrays are made by the first message box and kept.
  answer_box();
  show_error("first");
  boxes.clear();
  const size_t blocks = live_blocks();
  // Makes the first and then the second allocation fail. In the second round the block already
  // obtained must be freed again. Code 8 is the DOS error for insufficient memory.
  for (unsigned n : {1u, 2u}) {
    fail_allocation_after(n);
    EXPECT_EQ(exec_program("C:\\SHOW.COM", nullptr), 8) << n;
    fail_allocation_after(0);
    EXPECT_EQ(live_blocks(), blocks);
  }
  // Both calls below fail and each shows a box that waits for an answer.
  answer_boxes(2);
  fail_allocation_after(1);
  run_program(nullptr, "SHOW", nullptr, LAUNCH_NO_WAIT);  // the directory string
  // The failure is armed again for each call, and the box that reports it must still find memory.
  fail_allocation_after(1);
  EXPECT_EQ(run_command(nullptr, "DIR"), 0);  // the command line
  fail_allocation_after(0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Not enough memory.",
                                             "Error: Not enough memory."}));
  EXPECT_EQ(live_blocks(), blocks);
  EXPECT_EQ(log(), "");
}

}  // namespace
