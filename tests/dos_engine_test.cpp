// DOS programs through 4B00h: which files go to the engine, what happens
// without one, and real runs in DOSBox of the small NASM programs (their
// files on disk, their return codes through 4Dh, our aliases and read-only
// drives as the engine sees them).
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/exec/dos_engine.h"
#include "host/exec/engine_batch.h"
#include "host/script.h"
#include "host/video/adapter.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "support/exec_call.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(DosProgram, MzFilesAndForeignComFilesGoToTheEngine) {
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    const char* bytes;
    bool dos;
  };
  const Case cases[] = {
      {"GAME.EXE", "MZ\x10\x00", true},
      {"OLD.EXE", "ZM\x10\x00", true},
      {"MZ.COM", "MZ", true},
      {"TINY.COM", "\xB4\x4C\xCD\x21", true},  // raw machine code
      {"HOST.COM", "\x7f" "ELF\x02\x01", false},
      {"SCRIPT.COM", "#!/bin/sh\n", false},
      {"TEXT.EXE", "hello", false},  // not MZ: the host's to judge
      {"EMPTY.COM", "", true},
  };
  for (const Case& c : cases) {
    std::string path = (dir.path() / c.name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.bytes, 1, std::strlen(c.bytes), f);
    std::fclose(f);
    EXPECT_EQ(host::is_dos_program(path, c.name), c.dos) << c.name;
  }
  EXPECT_FALSE(host::is_dos_program(dir.path().string(), "DIR.COM"));  // a directory
  EXPECT_FALSE(host::is_dos_program((dir.path() / "NONE.COM").string(), "NONE.COM"));
}

// The batch the engine runs, as text: our mounts over whatever the user's
// own configuration mounted under the same letters, secure mode after them,
// then our launcher and text-screen program. The program, its directory and
// its tail are never in it (the engine's batch reader would change them).
TEST(EngineBatch, TextForItsInputs) {
  EXPECT_EQ(host::engine_batch({{{'A', "/s/A", true}, {'C', "/s/C"}}, 'Y'}),
            "@echo off\r\n"
            "mount -u A >NUL\r\nmount A /s/A -t floppy >NUL\r\n"
            "mount -u C >NUL\r\nmount C /s/C >NUL\r\n"
            "z:\\config.com -securemode >NUL\r\n"
            "cls\r\n"
            "Y:\\ORVRUN.COM Y:\\ORVRUN.DAT\r\n"
            "Y:\\ORVSCR.COM Y:\\ORVSCR.DAT\r\n"
            "exit\r\n");
}

TEST(EngineConfig, WrittenOnceAndThenLeftToTheUser) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "orvandel" / "dosbox.conf").string();
  ASSERT_TRUE(host::ensure_engine_config(path, nullptr));
  std::ifstream first(path);
  std::string text((std::istreambuf_iterator<char>(first)), {});
  EXPECT_NE(text.find("[cpu]"), std::string::npos);
  EXPECT_NE(text.find("aspect=true"), std::string::npos);
  { std::ofstream(path) << "[cpu]\ncycles=max\n"; }
  ASSERT_TRUE(host::ensure_engine_config(path, nullptr));
  std::ifstream second(path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), {}), "[cpu]\ncycles=max\n");
  std::string error;
  EXPECT_FALSE(host::ensure_engine_config("/proc/orvandel/dosbox.conf", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// Sets an environment variable for one scope (unset for nullptr).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(EngineConfig, LivesInTheUsersConfigurationDirectoryNeverInASharedOne) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/home/anna/.cfg");
    EXPECT_EQ(host::engine_config_path(), "/home/anna/.cfg/orvandel/dosbox.conf");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
  {
    ScopedEnv home("HOME", "/home/bert");
    EXPECT_EQ(host::engine_config_path(), "/home/bert/.config/orvandel/dosbox.conf");
  }
  ScopedEnv home("HOME", nullptr);  // then the password database's home, not /tmp
  EXPECT_EQ(host::engine_config_path().rfind("/tmp", 0), std::string::npos)
      << host::engine_config_path();
  std::string error;
  EXPECT_FALSE(host::ensure_engine_config("", &error));
  EXPECT_NE(error.find("no home directory"), std::string::npos) << error;
}

TEST(EngineSettings, TimeLimitFromTheEnvironmentKeepsTheOptionsRange) {
  const struct {
    const char* text;
    int seconds;
  } cases[] = {{"60", 60}, {"1", 1}, {"86400", 86400}, {"0", 0}, {"86401", 0},
               {"99999999999999999999", 0}, {"-5", 0}, {"12x", 0}, {"", 0}};
  for (const auto& c : cases) {
    ScopedEnv limit("ORVANDEL_ENGINE_LIMIT", c.text);
    EXPECT_EQ(host::EngineSettings::from_environment().time_limit_seconds, c.seconds) << c.text;
  }
}

// 4B00h with a command tail, as the launcher makes it. The fixture keeps
// the engine's configuration in the temporary directory.
class EngineTest : public MachineTest {
 protected:
  uint16_t exec(const char* path, const char* args) {
    return testing_support::exec_with_tail(path, args);
  }


  // A host script standing in for the engine.
  std::string fake_engine(const std::string& body) {
    write_file("engine.sh", std::string("#!/bin/sh\n") + body + "\n");
    fs::permissions(host_path("engine.sh"), fs::perms::owner_all);
    return host_path("engine.sh").string();
  }

  // Copies a NASM-built program into the C: drive; false (and the test
  // skips) without NASM or DOSBox.
  bool install(const char* program, const std::string& as) {
    if (std::strlen(ORV_TEST_DOS_DIR) == 0 || !host::find_engine("dosbox")) return false;
    fs::create_directories(host_path(as).parent_path());
    fs::copy_file(fs::path(ORV_TEST_DOS_DIR) / program, host_path(as), fs::copy_options::overwrite_existing);
    return true;
  }

};

class FakeEngineTest : public EngineTest {
 protected:
  void configure(host::Options& o) override {
    o.dos_engine = (fs::path(o.host_cwd) / "engine.sh").string();
    o.dos_engine_limit = 1;
  }
};

TEST_F(FakeEngineTest, NoEngineIsErrorTwoWithAMessageOnTheTextScreen) {
  write_file("GAME.EXE", "MZ");
  EXPECT_EQ(exec("C:\\GAME.EXE", ""), DOSERR_FILE_NOT_FOUND);  // engine.sh not made yet
  const std::string& said = machine().console_log();
  EXPECT_NE(said.find("is not installed"), std::string::npos) << said;
  EXPECT_NE(said.find("--dos-engine"), std::string::npos) << said;
}

// Every byte a tail holds reaches the launcher's run file as it is, and
// none of it the batch: a line feed there would have been a second command.
TEST_F(FakeEngineTest, TheTailGoesToTheLauncherNeverIntoTheBatch) {
  fake_engine("exit 0");
  write_file("GAME.EXE", "MZ");
  const std::string tail = "a<b >c |d %1 100% \"q\"\n echo x\t ";
  host::EngineRun run;
  ASSERT_EQ(run.prepare(machine().dos(), host_path("GAME.EXE").string(), tail, {}, std::nullopt, nullptr), 0);
  EXPECT_EQ(run.run_file().substr(run.run_file().size() - tail.size() - 1),
            std::string(1, static_cast<char>(tail.size())) + tail);
  EXPECT_EQ(run.batch().find("echo x"), std::string::npos);
  EXPECT_EQ(run.batch().find("GAME"), std::string::npos);
}

TEST_F(FakeEngineTest, AReturnCodeNeverRecordedIs255) {
  fake_engine("exit 0");
  write_file("GAME.EXE", "MZ");
  EXPECT_EQ(exec("C:\\GAME.EXE", ""), 0);
  EXPECT_EQ(dos_get_return_code(), 0xFF);
  // The user's configuration was made on the way, in XDG_CONFIG_HOME.
  EXPECT_TRUE(file_exists("config/orvandel/dosbox.conf"));
}

TEST_F(FakeEngineTest, AnEngineOverItsTimeLimitIsEndedAndFailsTheRun) {
  fake_engine("echo $$ > " + host_path("engine.pid").string() + "; exec sleep 30");
  write_file("GAME.EXE", "MZ");
  EXPECT_THROW(exec("C:\\GAME.EXE", ""), host::ScriptError);
  const std::string pid = read_file("engine.pid");
  ASSERT_FALSE(pid.empty());
  // The engine (sleep, by then) is gone.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/stat"));
}

// Drives D: (writable) and R: (read-only) beside C:.
class DosBoxTest : public EngineTest {
 protected:
  void configure(host::Options& o) override {
    fs::create_directories(fs::path(o.host_cwd) / "ddrive");
    fs::create_directories(fs::path(o.host_cwd) / "rdrive");
    o.drives.push_back({'D', (fs::path(o.host_cwd) / "ddrive").string()});
    o.drives.push_back({'R', (fs::path(o.host_cwd) / "rdrive").string(), true});
  }
  void enter(const char* dos_dir) {
    dos_select_drive(static_cast<uint8_t>(dos_dir[0] - 'A'));
    ASSERT_EQ(dos_change_directory(dos_dir), 0) << dos_dir;
  }
};

// The scratch drive the program can write holds our files and nothing
// that leads to a drive; the namespace has the kernel's read-only places
// read-only, the host root (on no drive here) among them.
TEST_F(DosBoxTest, TheScratchDriveLeadsNowhereAndTheMapIsTheNamespaces) {
  if (!host::find_engine("dosbox")) GTEST_SKIP() << "no DOSBox";
  write_file("GAME.EXE", "MZ");
  host::EngineRun run;
  ASSERT_EQ(run.prepare(machine().dos(), host_path("GAME.EXE").string(), "", {}, std::nullopt, nullptr), 0);
  for (const auto& e : fs::directory_iterator(run.scratch() + "/D"))
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
  ASSERT_NE(run.sandbox(), nullptr);
  auto mark = [&run](const fs::path& dir) -> std::optional<bool> {
    for (const host::MountLayer& l : run.sandbox()->layers())
      if (l.path == fs::canonical(dir).string()) return l.read_only;
    return std::nullopt;
  };
  EXPECT_EQ(mark("/"), true);
  EXPECT_EQ(mark(host_path("rdrive")), true);
  EXPECT_EQ(mark(host_path("ddrive")), false);
  EXPECT_EQ(mark(run.scratch()), false);
}

TEST_F(DosBoxTest, ComGetsItsTailAndWorkingDirectoryOnAMappedDrive) {
  if (!install("TWO.COM", "ddrive/BIN/TWO.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  make_dir("ddrive/WORK");
  write_file("ddrive/WORK/IN.TXT", "x");
  enter("D:\\WORK");
  ASSERT_EQ(exec("D:\\BIN\\TWO.COM", "hello 100% D:\\WORK\\IN.TXT /X "), 0);
  // The tail as the caller gave it, the blank that ends it included.
  EXPECT_EQ(read_file("ddrive/WORK/OUT.TXT"), "two:hello 100% D:\\WORK\\IN.TXT /X ");
  EXPECT_EQ(dos_get_return_code(), 42);
}

// C:\ holds R:'s directory, so DOSBox's C: is read-only as a whole; a
// writable directory on C: is mounted on its own.
TEST_F(DosBoxTest, MzExeWritesItsFileAndReturnCode) {
  if (!install("WRITER.EXE", "WRITER.EXE")) GTEST_SKIP() << "no DOSBox or NASM";
  make_dir("WORK");
  enter("C:\\WORK");
  ASSERT_EQ(exec("C:\\WRITER.EXE", ""), 0);
  EXPECT_EQ(read_file("WORK/EXEFILE.TXT"), "EXE ran");
  EXPECT_EQ(dos_get_return_code(), 3);
  // Without an extension on the host, with its execute bit: we list it as
  // WRITER.EXE, a name the engine does not see there.
  remove_file("WORK/EXEFILE.TXT");
  ASSERT_TRUE(install("WRITER.EXE", "SUB/writer"));
  fs::permissions(host_path("SUB/writer"), fs::perms::owner_all);
  ASSERT_EQ(exec("C:\\SUB\\WRITER.EXE", ""), 0);
  EXPECT_EQ(read_file("WORK/EXEFILE.TXT"), "EXE ran");
  EXPECT_EQ(dos_get_return_code(), 3);
}

// Two long names with one prefix get our LONGFO~1 and LONGFO~2, which
// DOSBox's own aliases need not match.
TEST_F(DosBoxTest, OurAliasesNameWhatTheyNameForUs) {
  if (!install("ONE.COM", "Long Folder Beta/markprogram-one.com") ||
      !install("TWO.COM", "Long Folder Beta/markprogram-two.com") ||
      !install("CATARG.COM", "Long Folder Beta/CATARG.COM"))
    GTEST_SKIP() << "no DOSBox or NASM";
  write_file("Long Folder Alpha/data file.txt", "alpha data");
  host::DosKernel& dos = machine().dos();
  ASSERT_EQ(dos.dos_path(host_path("Long Folder Beta").string()).substr(1), ":\\LONGFO~2");
  ASSERT_EQ(dos.dos_path(host_path("Long Folder Beta/markprogram-two.com").string()).substr(1),
            ":\\LONGFO~2\\MARKPR~2.COM");
  enter("C:\\LONGFO~2");
  ASSERT_EQ(exec("C:\\LONGFO~2\\MARKPR~2.COM", "x"), 0);
  EXPECT_EQ(read_file("Long Folder Beta/OUT.TXT"), "two:x");
  EXPECT_EQ(dos_get_return_code(), 42);
  // A relative path word through an alias reaches the same file.
  ASSERT_EQ(exec("CATARG.COM", "..\\LONGFO~1\\DATAFI~1.TXT"), 0);
  EXPECT_EQ(read_file("Long Folder Beta/COPY.TXT"), "alpha data");
  EXPECT_EQ(dos_get_return_code(), 0);
}

// `%` is a legal character of DOS names: a directory and a program named
// with it run where they are named (a pair of them on one line would be a
// variable for the engine's batch reader).
TEST_F(DosBoxTest, PercentInDirectoryAndProgramNames) {
  if (!install("TWO.COM", "ddrive/A%B%C/PROG.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  make_dir("ddrive/50%OF%F");
  enter("D:\\50%OF%F");
  ASSERT_EQ(exec("D:\\A%B%C\\PROG.COM", "x"), 0);
  EXPECT_EQ(read_file("ddrive/50%OF%F/OUT.TXT"), "two:x");
  EXPECT_EQ(dos_get_return_code(), 42);
}

TEST_F(DosBoxTest, ReadOnlyDriveStaysUnwrittenThroughEveryLetter) {
  if (!install("TAIL.COM", "rdrive/TAIL.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  for (const char* dir : {"R:\\", "C:\\RDRIVE"}) {
    SCOPED_TRACE(dir);
    enter(dir);
    ASSERT_EQ(exec("R:\\TAIL.COM", "x"), 0);
    EXPECT_EQ(dos_get_return_code(), 1);  // it could not make OUT.TXT
    EXPECT_FALSE(file_exists("rdrive/OUT.TXT"));
  }
}

// What the program printed is on our text screen when 4B00h returns, with
// the cursor under it; its tail arrived whole, <, >, | and % included.
TEST_F(DosBoxTest, TheProgramsOutputStaysOnOurTextScreen) {
  if (!install("PRINTX.COM", "ddrive/PRINTX.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  enter("D:\\");
  ASSERT_EQ(exec("D:\\PRINTX.COM", "a<b >c |d %PATH% 50%"), 0);
  EXPECT_EQ(dos_get_return_code(), 7);
  const host::Adapter& screen = machine().adapter();
  EXPECT_EQ(screen.text_line(0).substr(0, 20), "FIRST LINE OF PRINTX");
  EXPECT_EQ(screen.text_line(1).substr(0, 21), "SECOND LINE OF PRINTX");
  EXPECT_EQ(screen.text_line(2).substr(0, 28), "TAIL=[a<b >c |d %PATH% 50%]");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_col(), 0);
}

// Every character DOS allows in a name reaches the engine as named, in a
// directory and in the program's own name.
TEST_F(DosBoxTest, NamesWithEveryCharacterDosAllows) {
  if (!install("TWO.COM", "ddrive/%^&!'()/P%^&!'().COM")) GTEST_SKIP() << "no DOSBox or NASM";
  make_dir("ddrive/W'(%)&^!");
  enter("D:\\W'(%)&^!");
  ASSERT_EQ(exec("D:\\%^&!'()\\P%^&!'().COM", "x"), 0);
  EXPECT_EQ(read_file("ddrive/W'(%)&^!/OUT.TXT"), "two:x");
  EXPECT_EQ(dos_get_return_code(), 42);
}

// An editor's save through the alias it was handed: delete, make anew,
// and a file written beside it. The long-named file gets the new content,
// the new file lands in the real directory, and nothing is left in the
// scratch space.
TEST_F(DosBoxTest, ASaveThroughAnAliasReachesTheLongNamedFile) {
  if (!install("SAVER.COM", "ddrive/SAVER.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  // The run's scratch directory in a place of this test's own.
  make_dir("tmp");
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string saved_tmp = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", host_path("tmp").c_str(), 1);
  write_file("ddrive/docs/Meeting notes final.txt", "old content");
  const std::string alias = machine().dos().dos_path(host_path("ddrive/docs/Meeting notes final.txt").string());
  ASSERT_EQ(alias, "D:\\DOCS\\MEETIN~1.TXT");
  enter("D:\\");
  ASSERT_EQ(exec("D:\\SAVER.COM", alias.c_str()), 0);
  EXPECT_EQ(dos_get_return_code(), 0);
  EXPECT_EQ(read_file("ddrive/docs/Meeting notes final.txt"), "new content");
  EXPECT_EQ(read_file("ddrive/docs/BESIDE.TXT"), "new content");
  EXPECT_FALSE(file_exists("ddrive/docs/MEETIN~1.TXT"));
  EXPECT_NE(machine().console_log().find("BESIDE.TXT"), std::string::npos);  // named to the user
  for (const auto& e : fs::directory_iterator(host_path("tmp")))
    EXPECT_EQ(e.path().filename().string().rfind("orvandel-dos-", 0), std::string::npos) << e.path();
  if (old_tmp) ::setenv("TMPDIR", saved_tmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

// Nothing reaches a read-only drive's directory: not through a link in a
// writable drive, not through a MOUNT of the program's own (the engine is
// in secure mode by then), whatever letter the engine's own configuration
// gave away first.
TEST_F(DosBoxTest, ReadOnlyHoldsThroughLinksAndMounts) {
  if (!install("TAIL.COM", "ddrive/TAIL.COM") || !install("MOUNTER.COM", "ddrive/MOUNTER.COM"))
    GTEST_SKIP() << "no DOSBox or NASM";
  fs::create_directory_symlink(host_path("rdrive"), host_path("ddrive/toro"));
  enter("D:\\TORO");
  ASSERT_EQ(exec("D:\\TAIL.COM", "x"), 0);
  EXPECT_EQ(dos_get_return_code(), 1);  // it could not make OUT.TXT
  EXPECT_FALSE(file_exists("rdrive/OUT.TXT"));

  enter("D:\\");
  const std::string mount = "X " + host_path("rdrive").string();
  ASSERT_EQ(exec("D:\\MOUNTER.COM", mount.c_str()), 0);
  EXPECT_EQ(dos_get_return_code(), 1);
  EXPECT_FALSE(file_exists("rdrive/OUT.TXT"));
  const std::string writable = "X " + host_path("ddrive").string();
  ASSERT_EQ(exec("D:\\MOUNTER.COM", writable.c_str()), 0);
  EXPECT_EQ(dos_get_return_code(), 1);  // secure mode: no MOUNT at all
  EXPECT_FALSE(file_exists("ddrive/OUT.TXT"));
}

// The user's dosbox.conf runs first: a letter it mounts is ours again when
// the program runs, and a secure mode it turns on (so ours cannot be made)
// stops the run with a message instead of running it without our drives
// (no return code was recorded: 255).
TEST_F(DosBoxTest, OurMountsWinOverTheUsersConfiguration) {
  if (!install("TWO.COM", "ddrive/TWO.COM")) GTEST_SKIP() << "no DOSBox or NASM";
  make_dir("elsewhere");
  const std::string config = host::engine_config_path();
  ASSERT_TRUE(host::ensure_engine_config(config, nullptr));
  std::ofstream(config, std::ios::app) << "mount d " << host_path("elsewhere").string() << "\n";
  enter("D:\\");
  ASSERT_EQ(exec("D:\\TWO.COM", "x"), 0);
  EXPECT_EQ(read_file("ddrive/OUT.TXT"), "two:x");
  EXPECT_FALSE(file_exists("elsewhere/OUT.TXT"));

  remove_file("ddrive/OUT.TXT");
  std::ofstream(config, std::ios::app) << "config -securemode\n";
  EXPECT_EQ(exec("D:\\TWO.COM", "x"), 0);
  EXPECT_EQ(dos_get_return_code(), 0xFF);
  EXPECT_FALSE(file_exists("ddrive/OUT.TXT"));
  EXPECT_NE(machine().console_log().find("secure mode"), std::string::npos) << machine().console_log();
}

}  // namespace
