// The companions' file writers and readers, checked against the shell's own
// readers where the shell reads the file, and the command interpreter's
// commands against a DOS kernel over a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "desktop/desktop.h"
#include "lib/assoc_file.h"
#include "lib/command.h"
#include "lib/dos_env.h"
#include "lib/files.h"
#include "lib/lnk_file.h"
#include "lib/setup_file.h"
#include "support/machine_fixture.h"

using namespace companion;

namespace {

// --- setup.ini ---------------------------------------------------------------

class SetupFileTest : public MachineTest {
 protected:
  // The 22 numbers and the name the shell took from setup.ini.
  static std::vector<std::string> shell_values() {
    const uint8_t* colours = &settings.title_active_colour;
    std::vector<std::string> v{std::to_string(settings.mode_setting)};
    for (int i = 0; i < 20; ++i) v.push_back(std::to_string(colours[i]));
    v.push_back(std::to_string(settings.idle_limit));
    v.push_back(settings.saver_name);
    return v;
  }
};

TEST_F(SetupFileTest, WhatTheEditorWritesTheShellReadsBackLineForLine) {
  SetupValues values;
  // Multiples of 11 give each colour line its own value, 11 to 220 for indexes 1 to 20, so swapped
  // lines show up and all still fit a byte. The mode, idle and saver entries are replaced below,
  // where the line constants count from 1 and the array from 0.
  for (int i = 0; i < SETUP_VALUES; ++i) values[i] = std::to_string(i * 11);
  values[0] = "50";
  values[SETUP_IDLE_LINE - 1] = "65535";
  values[SETUP_SAVER_LINE - 1] = "STARS.EXE";
  for (int i = 0; i < SETUP_VALUES; ++i) ASSERT_EQ(check_setup_value(i, values[i]), "") << i;
  write_file("setup.ini", format_setup(values));
  read_settings();
  std::vector<std::string> want(values.begin(), values.end());
  want[0] = "18";  // the shell lowers a VGA mode line by 32
  EXPECT_EQ(shell_values(), want);
}

TEST_F(SetupFileTest, TheEditorLoadsWhatTheShellSeesInAnOddFile) {
  // CR LF, a colour of 300, an idle line of -1, a line of 16 digits split
  // after the 12th (the 13th dropped), blanks and a sign, and a Ctrl-Z end.
  std::string text = "6\r\n300\r\n";
  text += "1234567890123456\n";  // line 3, and "456" becomes line 4
  text += " +7\n";
  for (int line = 6; line <= 21; ++line) text += "2\n";
  // The escape ends at J only because J is no hex digit. Junk text beginning with a digit or with
  // A to F would be taken into the escape, and the Ctrl-Z would be lost.
  text += "-1\nSAVER.EXE\x1aJUNK\n";
  write_file("setup.ini", text);
  read_settings();
  const SetupValues parsed = parse_setup(text);
  EXPECT_EQ(std::vector<std::string>(parsed.begin(), parsed.end()), shell_values());
  // Fixed numbers as well, since the comparison above would also pass if both readers were wrong
  // in the same way. A colour keeps its low byte, 300 - 256 = 44, and an idle line of -1 wraps to
  // 65535 in 16 bits.
  EXPECT_EQ(parsed[1], "44");
  EXPECT_EQ(parsed[21], "65535");
}

TEST(SetupValueCheck, RefusesWhatTheShellWouldReadDifferently) {
  struct Case {
    int line;
    const char* value;
    bool ok;
  };
  // The line numbers count from 1, as in the file, and are lowered by one for the call. The pairs
  // sit on each side of a limit: 255 and 256 for a colour or the mode, 65535 and 65536 for the
  // idle line. An empty saver name is allowed, an empty number is not.
  const Case cases[] = {
      {1, "6", true},        {1, "256", false},   {2, "255", true},    {2, "-1", false},
      {2, "", false},        {2, "1x", false},    {22, "65535", true}, {22, "65536", false},
      {23, "", true},        {23, "STARS.EXE", true}, {23, "LONGERNAME.EXE", false},
      {23, "A\\B.EXE", false}, {23, "A B", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_setup_value(c.line - 1, c.value).empty(), c.ok) << c.line << " " << c.value;
}

// --- shortcuts -----------------------------------------------------------------

class ShortcutLoadTest : public MachineTest {};

TEST_F(ShortcutLoadTest, TheDesktopReadsBackEveryFieldTheEditorWrote) {
  // The second case has the widest negative x, five characters, and the largest signed 16-bit y.
  // The third fills every text field to its limit of 80, 32 and 80 characters; one more in the
  // program or the label is refused in the test further down.
  const Shortcut cases[] = {
      {"TOOLS\\EDITOR.EXE", "Editor", "20", "90", "0", "ICONS\\EDITOR.ICO"},
      {"EDIT.EXE", "Edit", "-9999", "32767", "1", ""},
      {std::string(80, 'P'), std::string(32, 'L'), "300", "150", "0", std::string(80, 'I')},
  };
  write_file("ICONS/EDITOR.ICO", std::string(100, 'i'));
  for (const Shortcut& s : cases) {
    ASSERT_EQ(check_shortcut(s), "");
    const std::string text = format_shortcut(s);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Each round writes over the same file, so the directory holds one shortcut and the expected
    // count stays 1.
    write_file("DESKTOP/ONE.LNK", text);
    // The list and its count are cleared together before each load, so item 0 is the one just read
    // and not one left from the round before.
    shortcut_items = nullptr;
    shortcut_count = 0;
    ASSERT_EQ(load_shortcuts(), 1);
    ASSERT_EQ(shortcut_count, 1u);
    const ShortcutItem& item = shortcut_items[0];
    EXPECT_EQ(item.program, s.program);
    EXPECT_EQ(item.label, s.label);
    EXPECT_EQ(item.x, std::stoi(s.x));
    EXPECT_EQ(item.y, std::stoi(s.y));
    EXPECT_EQ(item.use_run_dialog, std::stoi(s.use_run_dialog));
    if (s.icon_path == "ICONS\\EDITOR.ICO") {
      // This has to stop the test on null, because the comparison below would otherwise read a
      // string through a null pointer. Only this case is checked for its icon, as it is the only
      // one whose icon file was written.
      ASSERT_NE(item.icon_path, nullptr);
      EXPECT_EQ(item.icon_path, s.icon_path);
    }
    // And the editor reads its own file back unchanged.
    EXPECT_EQ(format_shortcut(parse_shortcut(text)), text);
  }
  shortcut_items = nullptr;
  shortcut_count = 0;
}

TEST(ShortcutFile, ParsesShortFilesAndDropsATrailingLineBreak) {
  // The final semicolon leaves a sixth field that is present but empty. A file that stops earlier,
  // as ONLY.EXE does below, leaves its remaining fields empty too and is not an error.
  const Shortcut s = parse_shortcut("EDIT.EXE;Edit;300;150;0;");
  EXPECT_EQ(s.program, "EDIT.EXE");
  EXPECT_EQ(s.x, "300");
  EXPECT_EQ(s.icon_path, "");
  EXPECT_EQ(parse_shortcut("A;B;1;2;0;ICONS\\X.ICO\r\n").icon_path, "ICONS\\X.ICO");
  const Shortcut partial = parse_shortcut("ONLY.EXE");
  EXPECT_EQ(partial.program, "ONLY.EXE");
  EXPECT_EQ(partial.label, "");
}

TEST(ShortcutFile, RefusesFieldsTheDesktopWouldMisread) {
  const Shortcut good{"EDIT.EXE", "Edit", "20", "90", "0", ""};
  struct Case {
    const char* what;
    Shortcut s;
  };
  std::vector<Case> cases;
  // Each case is a fresh copy of the good shortcut with one field changed, so a case that slips
  // through points at the check for that field.
  auto with = [&](const char* what, auto change) {
    Shortcut s = good;
    change(s);
    cases.push_back({what, s});
  };
  with("empty program", [](Shortcut& s) { s.program = ""; });
  with("';' in the label", [](Shortcut& s) { s.label = "a;b"; });
  with("';' in the program", [](Shortcut& s) { s.program = "A;B.EXE"; });
  with("label of 33", [](Shortcut& s) { s.label = std::string(33, 'x'); });
  with("program of 81", [](Shortcut& s) { s.program = std::string(81, 'x'); });
  with("line break in the icon path", [](Shortcut& s) { s.icon_path = "A.ICO\n"; });
  with("x not a number", [](Shortcut& s) { s.x = "1O"; });
  // -10000 would fit in 16 bits, but it is six characters long and the field takes five. The next
  // case is the reverse: 40000 has five characters but is past 32767. Length and range therefore
  // need separate checks.
  with("x of six characters", [](Shortcut& s) { s.x = "-10000"; });
  with("y past 16 bits", [](Shortcut& s) { s.y = "40000"; });
  with("run dialog 2", [](Shortcut& s) { s.use_run_dialog = "2"; });
  for (const Case& c : cases) EXPECT_NE(check_shortcut(c.s), "") << c.what;
}

TEST(ShortcutFile, FileNamesMustBeDosNamesOfTheDesktopsKind) {
  struct Case {
    const char* given;
    const char* fixed;  // null: refused
  };
  // A name without an extension gets .LNK added and keeps its case, and host paths with forward
  // slashes are accepted. A bare directory, a base name over eight characters, another extension
  // or a blank is refused.
  const Case cases[] = {
      {"DESKTOP\\MYAPP.LNK", "DESKTOP\\MYAPP.LNK"},
      {"DESKTOP\\myapp", "DESKTOP\\myapp.LNK"},
      {"/tmp/rt/DESKTOP/MYAPP.LNK", "/tmp/rt/DESKTOP/MYAPP.LNK"},
      {"DESKTOP\\", nullptr},
      {"DESKTOP\\TOOLONGNAME.LNK", nullptr},
      {"DESKTOP\\README.TXT", nullptr},
      {"DESKTOP\\A B.LNK", nullptr},
  };
  for (const Case& c : cases) {
    std::string fixed;
    const std::string error = check_shortcut_file_name(c.given, fixed);
    if (c.fixed) {
      EXPECT_EQ(error, "") << c.given;
      EXPECT_EQ(fixed, c.fixed);
    } else {
      EXPECT_NE(error, "") << c.given;
    }
  }
}

// --- fileassc.dat ------------------------------------------------------------

TEST(AssocFile, ReadsLinesAsTheShellDoesAndWritesOnlyWhatMatches) {
  // Four lines come out: the TXT line, the one without a space, the empty one and the LNK line cut
  // at the Ctrl-Z. The GIF entry lies behind that mark and is never seen.
  const auto lines = parse_assoc("TXT C:\\DOS\\EDIT.COM\r\nnospace\r\n\r\nLNK LINKMAKE.COM\x1aGIF X.EXE\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].is_association());
  EXPECT_EQ(lines[0].extension(), "TXT");
  EXPECT_EQ(lines[0].program(), "C:\\DOS\\EDIT.COM");
  EXPECT_FALSE(lines[1].is_association());
  EXPECT_EQ(lines[3].text, "LNK LINKMAKE.COM");
  // Empty lines are dropped; other lines are kept as they are.
  EXPECT_EQ(format_assoc(lines), "TXT C:\\DOS\\EDIT.COM\r\nnospace\r\nLNK LINKMAKE.COM\r\n");

  struct Case {
    std::string line;
    bool ok;
  };
  // The limit is on the part after the extension and its space: 81 characters pass, 82 do not.
  // Exactly one space must separate the two, so a tab or a second space is refused.
  const Case cases[] = {
      {"TXT EDIT.COM", true},   {"C X.EXE", true},         {"", true},
      {"txt EDIT.COM", false},  {"TEXT EDIT.COM", false},  {"TXT\tEDIT.COM", false},
      {"TXT ", false},          {"TXT  EDIT.COM", false},  {".TX EDIT.COM", false},
      {"TXT " + std::string(81, 'x'), true}, {"TXT " + std::string(82, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_assoc_line(c.line).empty(), c.ok) << c.line;
}

// --- saving ------------------------------------------------------------------

TEST(AtomicWrite, ReplacesTheFileOrLeavesItAlone) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "setup.ini").string();
  EXPECT_EQ(write_file_atomically(path, "one"), "");
  EXPECT_EQ(read_text_file(path).value_or(""), "one");
  EXPECT_EQ(write_file_atomically(path, "two"), "");
  EXPECT_EQ(read_text_file(path).value_or(""), "two");
  // An empty result means success and any text is the error. The missing directory is not created
  // on the way, so this write has to fail.
  EXPECT_NE(write_file_atomically((dir.path() / "NODIR" / "x").string(), "three"), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  // The search returns the name as it is spelled on the disk, setup.ini, and not as it was asked
  // for.
  EXPECT_EQ(find_case_insensitive(dir.path().string(), "SETUP.INI"), path);
}

// --- the run's drive map ------------------------------------------------------

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the caller must pass a string that outlives the
  // object, such as a literal. The old value is copied before setenv, which may invalidate what
  // getenv returned.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set at all, which is different from set to an empty string:
  // the destructor removes it in the first case and restores it in the second.
  std::optional<std::string> old_;
};

TEST(RunEnvironment, CompanionsNeverWriteOnAReadOnlyDriveWhateverLetterReachesIt) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "ro");
  // The ro directory is reachable twice, as E:, which is read-only, and as a subdirectory of the
  // writable C:. The write must be refused although C: alone would allow it.
  ScopedEnv drives("ORVANDEL_DRIVES", "C=" + dir.path().string() + ";E=" + (dir.path() / "ro").string() + ":ro");
  const std::string message = write_file_atomically((dir.path() / "ro" / "setup.ini").string(), "x");
  EXPECT_NE(message.find("Write protect error"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ro" / "setup.ini"));
  EXPECT_EQ(write_file_atomically((dir.path() / "setup.ini").string(), "x"), "");
  // A directory that no drive in the map covers is refused as well.
  testing_support::TempDir outside;
  EXPECT_NE(write_file_atomically((outside.path() / "setup.ini").string(), "x"), "");
}

TEST(RunEnvironment, ACompanionWorksInTheDirectoryItWasStartedInNotInItsDosText) {
  // The shell's kernel named "Journey Two" JOURNE~1 before "Journey One"
  // appeared; a fresh table would give that alias to "Journey One".
  testing_support::TempDir dir;
  const auto two = dir.path() / "Journey Two";
  std::filesystem::create_directories(two);
  std::filesystem::create_directories(dir.path() / "Journey One");
  ScopedEnv drives("ORVANDEL_DRIVES", "D=" + dir.path().string());
  ScopedEnv dosdir("ORVANDEL_DOSDIR", "D:\\JOURNE~1");
  const auto old_cwd = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is changed just for the call that
  // reads it and put back before any check.
  std::filesystem::current_path(two);
  auto dos = kernel_from_environment();
  std::filesystem::current_path(old_cwd);
  EXPECT_EQ(dos->current_host_directory(), two.string());
  // Drives count from A as 0, so 3 is D.
  EXPECT_EQ(dos->get_drive(), 3);
  uint16_t error = 0;
  EXPECT_EQ(dos->host_path("SETUP.INI", &error, false), (two / "SETUP.INI").string());
}

TEST(RunEnvironment, ACompanionNamesEveryEntryAsTheShellDid) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Journey Two");
  host::Options options;
  options.drives.push_back({'D', dir.path().string()});
  host::DosKernel shell(options, nullptr);
  uint16_t error = 0;
  // This lookup must come before Journey One is created. It makes the shell's kernel give JOURNE~1
  // to Journey Two while that is the only candidate.
  ASSERT_EQ(shell.host_path("D:\\JOURNE~1", &error), (dir.path() / "Journey Two").string());
  // A sibling that sorts first appears; a fresh table would call it JOURNE~1.
  std::filesystem::create_directories(dir.path() / "Journey One");
  ASSERT_EQ(shell.host_path("D:\\JOURNE~2", &error), (dir.path() / "Journey One").string());
  const auto names = dir.path() / "names.txt";
  // The temporary stream is closed at the end of this statement, so the table is complete on disk
  // before the second kernel reads it.
  std::ofstream(names) << shell.names_table();

  ScopedEnv drives("ORVANDEL_DRIVES", "D=" + dir.path().string());
  ScopedEnv table("ORVANDEL_NAMES", names.string());
  auto dos = kernel_from_environment();
  EXPECT_EQ(dos->host_path("D:\\JOURNE~1", &error), (dir.path() / "Journey Two").string());
  EXPECT_EQ(dos->host_path("D:\\JOURNE~2", &error), (dir.path() / "Journey One").string());
  // Names with the characters the table escapes come through whole.
  std::filesystem::create_directories(dir.path() / "tab\tthere\\");
  std::filesystem::create_directories(dir.path() / "new\nline");
  host::DosKernel odd(options, nullptr);
  ASSERT_NE(odd.dos_path((dir.path() / "new\nline").string()), "");  // lists D:
  const std::string text = odd.names_table();
  // In the table the tab inside the name is a backslash and a t, and the backslash is doubled. The
  // last character searched for is a real tab, the one that ends the field.
  EXPECT_NE(text.find("tab\\tthere\\\\\t"), std::string::npos) << text;
  host::DosKernel again(options, nullptr);
  // The two extra lines, one malformed and one empty, must be skipped without harming the entries
  // before them.
  again.adopt_names_table(text + "1 2 broken line\n\n");
  // Both tables are compared as sorted lines, so the order in which a kernel writes its entries
  // does not matter.
  auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(lines(again.names_table()), lines(text));
}

TEST(RunEnvironment, APathIsShownInItsDosForm) {
  // LINKMAKE's title: the runner made a host path of DESKTOP\MYAPP.LNK.
  testing_support::TempDir dir;
  const auto desktop = dir.path() / "Orvandel runtime" / "DESKTOP";
  std::filesystem::create_directories(desktop);
  std::filesystem::create_directories(dir.path() / "c");
  host::Options options;
  options.drives = {{'C', (dir.path() / "c").string()}, {'D', dir.path().string()}};
  host::DosKernel dos(options, nullptr);
  // The alias drops the blank, takes the first six letters in upper case and adds a number:
  // "Orvandel runtime" becomes ORVAND~1. MYAPP.LNK does not exist yet, and its path is still
  // converted.
  EXPECT_EQ(shown_path(dos, (desktop / "MYAPP.LNK").string(), "DESKTOP\\MYAPP.LNK"),
            "D:\\ORVAND~1\\DESKTOP\\MYAPP.LNK");
  // Not on any drive: the word as given.
  EXPECT_EQ(shown_path(dos, "/nowhere-orvandel/X.LNK", "X.LNK"), "X.LNK");
}

// --- the command interpreter -------------------------------------------------

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Options options;
    options.drives = {{'C', dir_.path().string(), false}};
    options.host_cwd = dir_.path().string();
    options.path = "C:\\BIN;C:\\TOOLS";
    dos_ = std::make_unique<host::DosKernel>(options, nullptr);
    // The runner starts nothing. It records each request as a line and reports success, so the
    // tests can check which program was chosen, in which directory and with which arguments.
    shell_ = std::make_unique<CommandInterpreter>(
        *dos_, out_,
        [this](const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, const std::vector<std::string>&) {
          // The temporary directory is cut from the front of both paths to keep the expected lines
          // fixed. A program in TOOLS started from the root gives "/TOOLS/EDIT.COM in " with
          // nothing after it.
          std::string line = program.substr(dir_.path().string().size()) + " in " +
                             directory.substr(dir_.path().string().size());
          for (const std::string& a : args) line += " [" + a + "]";
          started_.push_back(line);
          return true;
        });
  }
  void write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string run(const std::string& line) {
    // Clearing the stream makes each call return the output of its own command. The interpreter
    // itself is kept, so the current directory, variables and last exit code carry over from one
    // call to the next.
    out_.str("");
    shell_->execute(line);
    return out_.str();
  }

  // The interpreter is built on the kernel and the stream, so it is declared after them and
  // destroyed before them.
  testing_support::TempDir dir_;
  std::unique_ptr<host::DosKernel> dos_;
  std::ostringstream out_;
  std::unique_ptr<CommandInterpreter> shell_;
  std::vector<std::string> started_;
};

TEST_F(CommandTest, BuiltInsWorkOnTheDosSide) {
  write("NOTES.TXT", "one\r\ntwo\r\n\x1aHIDDEN");
  write("long file name.txt", "x");
  std::filesystem::create_directory(dir_.path() / "SUB");
  EXPECT_EQ(run("echo Hello  there"), "Hello  there\n");
  EXPECT_EQ(run("ECHO."), "\n");
  EXPECT_EQ(run("TYPE notes.txt"), "one\ntwo\n");
  EXPECT_EQ(run("TYPE NONE.TXT"), "File not found - NONE.TXT\n");
  const std::string listing = run("DIR");
  EXPECT_NE(listing.find("NOTES    TXT"), std::string::npos) << listing;
  // The alias is made from the name without its blanks, LONGFILENAME, cut to six letters with ~1
  // added.
  EXPECT_NE(listing.find("LONGFI~1 TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("SUB" + std::string(13, ' ') + "<DIR>"), std::string::npos) << listing;
  EXPECT_EQ(run("CD\\SUB"), "");
  EXPECT_EQ(shell_->prompt(), "C:\\SUB>");
  EXPECT_EQ(run("CD .."), "");
  EXPECT_EQ(run("CD NOWHERE"), "Invalid directory\n");
  EXPECT_EQ(shell_->prompt(), "C:\\>");
  EXPECT_EQ(run("SET GREETING=hi"), "");
  EXPECT_NE(run("SET").find("GREETING=hi\n"), std::string::npos);
  EXPECT_EQ(run("Q:"), "Invalid drive\n");
  EXPECT_NE(run("VER").find("version"), std::string::npos);
  // A false result tells the caller to stop reading commands. A blank line does nothing and
  // returns true.
  EXPECT_FALSE(shell_->execute("EXIT"));
  EXPECT_TRUE(shell_->execute("   "));
}

TEST_F(CommandTest, ProgramsAreFoundComBeforeExeAlongThePathAndGetHostPaths) {
  write("TOOLS/EDIT.COM", "#!/bin/sh\n");  // a host program, not a DOS one
  write("EDIT.EXE", "");
  write("BIN/ZIP.EXE", "");
  write("DATA/A.TXT", "");
  // The current directory has EDIT.EXE, yet EDIT.COM from TOOLS is chosen: .COM is looked for
  // along the whole path before .EXE is tried anywhere. Typing the extension, as in the next
  // command, gets the local file.
  EXPECT_EQ(run("edit C:\\DATA\\A.TXT plain"), "");
  EXPECT_EQ(run("EDIT.EXE"), "");
  EXPECT_EQ(run("zip"), "");
  EXPECT_EQ(run("NOSUCH"), "Bad command or file name\n");
  // The argument naming an existing DOS file arrives as a host path, while "plain" is passed on
  // unchanged. NOSUCH leaves no entry because nothing was started for it.
  const std::vector<std::string> want = {
      "/TOOLS/EDIT.COM in  [" + (dir_.path() / "DATA" / "A.TXT").string() + "] [plain]",
      "/EDIT.EXE in ", "/BIN/ZIP.EXE in "};
  EXPECT_EQ(started_, want);
}

// A DOS program goes to the engine, not to the host runner; an engine that
// ends without running it leaves 255, and says so.
TEST_F(CommandTest, DosProgramsGoToTheEngine) {
  // The MZ at the start is what marks this as a DOS program. The script and the empty files in the
  // test above went to the host runner instead.
  write("GAME.EXE", "MZ");
  // This engine succeeds without running anything, so its own exit code of 0 must not be taken for
  // the program's.
  write("engine.sh", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(dir_.path() / "engine.sh", std::filesystem::perms::owner_all);
  ::setenv("ORVANDEL_DOS_ENGINE", (dir_.path() / "engine.sh").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
  const std::string said = run("game one");
  ::unsetenv("ORVANDEL_DOS_ENGINE");
  ::unsetenv("XDG_CONFIG_HOME");
  // Searching backwards from position 0 can only match at the start, so this checks a prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(said.rfind("Running GAME.EXE in DOSBox...\nDOSBox ended before it ran the program", 0), 0u) << said;
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(shell_->last_code(), 255);
  run("EDIT.EXE");
  EXPECT_EQ(shell_->last_code(), 0);
}

TEST_F(CommandTest, BatchFilesRunLineByLineWithTheirArguments) {
  // The last line has no line end and must still run. The CD inside the batch file stays in force
  // after it ends, which is why LOOP.BAT in SUB is found below.
  write("GO.BAT", "@ECHO OFF\r\nECHO first %1\r\nREM nothing\r\nCD SUB\r\nECHO %2 done");
  std::filesystem::create_directory(dir_.path() / "SUB");
  EXPECT_EQ(run("GO a b"), "first a\nb done\n");
  EXPECT_EQ(shell_->prompt(), "C:\\SUB>");
  write("SUB/LOOP.BAT", "LOOP\n");  // calls itself: stopped, not endless
  EXPECT_NE(run("LOOP").find("nested too deeply"), std::string::npos);
}

}  // namespace
