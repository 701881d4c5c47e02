// Host options: what each sets, and the errors (status 2 with usage).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/runtime_dir.h"
#include "support/machine_fixture.h"

namespace {

// Builds the argument list a main() would get: {"--help"} becomes argc 2 with "orvandel" as
// argv[0]. The argument strings are taken by value because argv wants writable char pointers. No
// null pointer is put after the last argument, so the count alone marks the end.
host::ParseResult parse(std::vector<std::string> args, const host::ConfigFile& conf = {}) {
  args.insert(args.begin(), "orvandel");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so the program name has to be inserted first: an
  // insertion after this loop could move the strings and leave argv dangling.
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(static_cast<int>(argv.size()), argv.data(), conf);
}

TEST(Options, EveryOptionSetsItsField) {
  // Capturing stderr lets the test also fail on a warning printed beside a successful parse. Only
  // one capture of a stream may be open at a time, so each one is fetched before the next begins.
  testing::internal::CaptureStderr();
  auto r = parse({"--headless", "--script", "demo.txt", "--scale", "3", "--fullscreen",
                  "--opengl", "--no-mouse", "--capture-mouse", "--drive", "d=/tmp/x", "--drive", "A=/fl:ro",
                  "--path", "C:\\DOS;C:\\BIN", "--clock", "1995-08-24 10:00:00",
                  "--near-heap", "40000", "--far-heap", "300000"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r.exit_status);
  const host::Options& o = r.options;
  EXPECT_TRUE(o.headless && o.fullscreen && o.opengl && o.no_mouse && o.capture_mouse);
  EXPECT_EQ(o.script, "demo.txt");
  EXPECT_EQ(o.scale, 3);
  ASSERT_EQ(o.drives.size(), 2u);
  // The letter was given as "d", so letters are folded to upper case. Drives keep the order in
  // which they were given.
  EXPECT_EQ(o.drives[0].letter, 'D');
  EXPECT_EQ(o.drives[0].host_dir, "/tmp/x");
  EXPECT_FALSE(o.drives[0].read_only);
  // From "A=/fl:ro" the ":ro" ending is taken off the directory and becomes the read_only flag.
  EXPECT_EQ(o.drives[1].host_dir, "/fl");
  EXPECT_TRUE(o.drives[1].read_only);
  EXPECT_EQ(o.path, "C:\\DOS;C:\\BIN");
  EXPECT_EQ(o.clock, "1995-08-24 10:00:00");
  EXPECT_EQ(o.near_heap, 40000u);
  EXPECT_EQ(o.far_heap, 300000u);
}

TEST(Options, NoArgumentsGiveDefaults) {
  auto r = parse({});
  EXPECT_FALSE(r.exit_status);
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.opengl);
  EXPECT_TRUE(r.options.drives.empty());
  // The clock is tested for being unset, which is a different state from holding an empty string.
  EXPECT_FALSE(r.options.clock);
}

TEST(Options, HelpAndVersionEndWithStatusZero) {
  for (const char* option : {"--help", "--version"}) {
    testing::internal::CaptureStdout();
    auto r = parse({option});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.exit_status, 0) << option;
    EXPECT_NE(out.find("orvandel"), std::string::npos) << option;
  }
}

// One run that must fail: its arguments without the program name, and a fragment that stderr has
// to contain. Where the fragment is only the option's name, the rest of the wording is free to
// change.
struct BadCase {
  std::vector<std::string> args;
  const char* says;
};

TEST(Options, BadOptionsEndWithStatusTwoAndUsage) {
  // The near misses matter here: "2x" starts with a valid number, 1995-02-30 has the right form
  // but is no real day, "-5" must not wrap round to a huge unsigned size, and "c" with "C" shows
  // that duplicates are found after the letter is folded.
  const BadCase cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option"},
      {{"--script"}, "--script needs a value"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "2x"}, "--scale"},
      {{"--drive", "CC=/x"}, "--drive"},
      {{"--drive", "C="}, "--drive"},
      {{"--drive", "1=/x"}, "--drive"},
      {{"--drive", "c=/a", "--drive", "C=/b"}, "mapped twice"},
      {{"--clock", "1995-02-30 10:00:00"}, "--clock"},
      {{"--near-heap", "100"}, "--near-heap"},
      {{"--near-heap", "-5"}, "--near-heap"},
      {{"--far-heap", "999999999"}, "--far-heap"},
  };
  for (const BadCase& c : cases) {
    testing::internal::CaptureStderr();
    auto r = parse(c.args);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exit_status, 2) << c.args[0];
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("usage: orvandel"), std::string::npos) << c.args[0];
  }
}

TEST(Options, HeadlessIsAskedForWhereverTheWordStands) {
  // A start that fails shows a window unless this says headless: after a
  // bad option, or as another option's value, it still does.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--headless"}, true},
      {{"--bogus", "--headless"}, true},
      {{"--script", "--headless"}, true},
      {{"--scale", "2", "--fullscreen"}, false},
      {{}, false},
  };
  // headless_asked gets the raw words, not a parse result, so it can answer even where parsing
  // fails. In "--script --headless" the word is really the value of --script, yet the answer is
  // still true.
  for (const auto& [args, headless] : cases) {
    std::vector<std::string> words = args;
    words.insert(words.begin(), "orvandel");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(host::headless_asked(static_cast<int>(argv.size()), argv.data()), headless)
        << testing::PrintToString(args);
  }
}

// The configuration file: written to a temporary directory, read with
// --conf or as the default file, with HOME pointed at that directory.
class ConfigFileTest : public ::testing::Test {
 protected:
  // HOME is redirected before the test body runs, so that "~" in a drive line leads into dir_. The
  // old value is copied first, because setenv may invalidate the pointer getenv returned.
  void SetUp() override {
    const char* home = std::getenv("HOME");
    if (home) saved_home_ = home;
    setenv("HOME", dir_.path().c_str(), 1);
  }
  // The environment belongs to the whole process, so without this step later tests would still see
  // this test's directory as HOME. An empty saved_home_ stands for no earlier value.
  void TearDown() override {
    if (saved_home_.empty()) unsetenv("HOME");
    else setenv("HOME", saved_home_.c_str(), 1);
  }
  // Writes the file under dir_ and returns its full path, which error messages are expected to
  // start with. Binary mode keeps the bytes exact. A second call with the same name replaces the
  // content, which the loop over bad lines relies on.
  std::string write(const std::string& text, const char* name = "orvandel.conf") {
    std::string path = (dir_.path() / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a parse can open the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string home() const { return dir_.path().string(); }

  testing_support::TempDir dir_;
  std::string saved_home_;
};

TEST_F(ConfigFileTest, SettingsAndDrivesComeFromTheFile) {
  // The text mixes the accepted forms: a byte order mark, both comment signs, spaces around keys
  // and values or none, yes and on, and a drive with or without its colon. The escape \xBF ends at
  // '#' because that is no hex digit; a letter from a to f there would be read as part of it.
  std::string conf = write(
      "\xEF\xBB\xBF# host options\n"
      "; another comment\n"
      "\n"
      "scale = 2\n"
      "  fullscreen=yes  \n"
      "opengl = on\n"
      "mouse = captured\n"
      "path = C:\\DOS;D:\\\n"
      "near-heap = 40000\n"
      "far-heap = 300000\n"
      "dos-engine = /opt/dosbox-x/bin/dosbox-x\n"
      "dos-engine-limit = 90\n"
      "[drives]\n"
      "d = ~/dos\n"
      "E: = \"/media/cd rom:ro\"\n"
      "F = ~\n");
  auto r = parse({"--conf", conf});
  ASSERT_FALSE(r.exit_status);
  const host::Options& o = r.options;
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.opengl);
  // The single key "mouse" drives two fields: "captured" sets capture_mouse and leaves no_mouse
  // false.
  EXPECT_TRUE(o.capture_mouse);
  EXPECT_FALSE(o.no_mouse);
  EXPECT_EQ(o.path, "C:\\DOS;D:\\");
  EXPECT_EQ(o.near_heap, 40000u);
  EXPECT_EQ(o.far_heap, 300000u);
  EXPECT_EQ(o.dos_engine, "/opt/dosbox-x/bin/dosbox-x");
  EXPECT_EQ(o.dos_engine_limit, 90);
  EXPECT_EQ(o.conf, conf);
  ASSERT_EQ(o.drives.size(), 3u);
  EXPECT_EQ(o.drives[0].letter, 'D');
  EXPECT_EQ(o.drives[0].host_dir, home() + "/dos");
  EXPECT_FALSE(o.drives[0].read_only);
  // The quotes come off and the space inside them stays, while the ":ro" within the quotes still
  // counts as the read-only mark.
  EXPECT_EQ(o.drives[1].host_dir, "/media/cd rom");
  EXPECT_TRUE(o.drives[1].read_only);
  EXPECT_EQ(o.drives[2].host_dir, home());
}

TEST_F(ConfigFileTest, TheCommandLineWinsOverTheFile) {
  std::string conf = write(
      "scale = 2\nmouse = none\npath = C:\\\ndos-engine = dosbox-x\n[drives]\nD = /from/file\nE = /kept\n");
  // Settings are overridden one by one: scale goes from 2 to 5 and "mouse = none" is undone, while
  // path, absent from the command line, stays as in the file. Drives are merged by letter, so "d"
  // replaces the file's D in its place and E remains, giving two drives.
  auto r = parse({"--conf", conf, "--scale", "5", "--mouse", "seamless", "--drive", "d=/from/line:ro",
                  "--dos-engine", "/usr/bin/dosbox"});
  ASSERT_FALSE(r.exit_status);
  const host::Options& o = r.options;
  EXPECT_EQ(o.scale, 5);
  EXPECT_FALSE(o.no_mouse);
  EXPECT_EQ(o.path, "C:\\");
  EXPECT_EQ(o.dos_engine, "/usr/bin/dosbox");
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0].host_dir, "/from/line");
  EXPECT_TRUE(o.drives[0].read_only);
  EXPECT_EQ(o.drives[1].host_dir, "/kept");
  // The command line still may not map one letter twice itself.
  testing::internal::CaptureStderr();
  // The first D only replaces the one from the file, which is allowed; the second D repeats a
  // letter within the command line and is the error.
  auto twice = parse({"--conf", conf, "--drive", "D=/a", "--drive", "D=/b"});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mapped twice"), std::string::npos);
  EXPECT_EQ(twice.exit_status, 2);
}

TEST_F(ConfigFileTest, BadLinesNameTheFileAndLineAndEndWithStatusTwo) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"scale = 2\n\nframes = 3\n", ":3: unknown key 'frames'"},
      {"# c\nscale = 40\n", ":2: scale wants 1 to 16, not '40'"},
      {"fullscreen = maybe\n", ":1: fullscreen wants yes or no, not 'maybe'"},
      {"mouse = wheel\n", ":1: mouse wants seamless, captured or none"},
      {"far-heap = lots\n", ":1: far-heap wants 0 to 16777216 bytes"},
      {"scale =\n", ":1: scale needs a value"},
      {"dos-engine-limit = 0\n", ":1: dos-engine-limit wants 1 to 86400 seconds"},
      {"scale = 2\nscale = 3\n", ":2: scale is set twice"},
      {"headless = yes\n", ":1: unknown key 'headless'"},
      {"just words\n", ":1: expected KEY = VALUE"},
      {"[screen]\n", ":1: unknown section [screen]"},
      {"[drives\n", ":1: a section wants [NAME]"},
      {"[drives]\nDD = /x\n", ":2: a drive is one letter, not 'DD'"},
      {"[drives]\nD = dos\n", ":2: drive D wants an absolute directory or one under ~/, not 'dos'"},
      {"[drives]\nD =\n", ":2: drive D needs a host directory"},
      {"[drives]\nD = /a\nd = /b\n", ":3: drive D: is mapped twice"},
  };
  for (const Case& c : cases) {
    std::string conf = write(c.text);
    testing::internal::CaptureStderr();
    auto r = parse({"--conf", conf});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exit_status, 2) << c.text;
    EXPECT_NE(err.find(conf + c.says), std::string::npos) << c.text << "\n" << err;
    // Unlike a bad option, a bad line in the file prints no usage text.
    EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
    // The message window of a windowed start shows the same words.
    EXPECT_EQ(err, "orvandel: " + r.error + "\n");
  }
}

TEST_F(ConfigFileTest, OnlyARegularFileIsReadAndDevNullIsEmpty) {
  // A FIFO would block the start for ever; it is refused at once.
  const std::string fifo = home() + "/fifo.conf";
  // If the FIFO could not be made, the path would be missing and the parse would fail for another
  // reason, so the test stops here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = home() + "/dir.conf";
  std::filesystem::create_directory(dir);
  const std::pair<std::string, const char*> refused[] = {
      {fifo, "a FIFO"}, {dir, "a directory"}, {"/dev/zero", "a device"}};
  for (const auto& [path, kind] : refused) {
    testing::internal::CaptureStderr();
    auto r = parse({"--conf", path});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exit_status, 2) << path;
    EXPECT_NE(err.find(path + ": not a regular file (" + kind + ")"), std::string::npos) << err;
  }
  testing::internal::CaptureStderr();
  // /dev/null is a device as well, but it is accepted as an empty file: nothing is printed and the
  // command line's scale still applies.
  auto empty = parse({"--conf", "/dev/null", "--scale", "3"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(empty.exit_status);
  EXPECT_EQ(empty.options.scale, 3);
  EXPECT_EQ(empty.options.conf, "/dev/null");
}

TEST_F(ConfigFileTest, AMissingDriveDirectoryFromTheFileNamesItsLine) {
  const std::string conf = write("scale = 2\n[drives]\nD = ~/\nF = /nonexistent-orvandel-f\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--conf", conf}, conf + ":4: drive F: /nonexistent-orvandel-f: no such directory"},
      // The command line's mapping replaces the file's, and is its own.
      {{"--conf", conf, "--drive", "F=/nonexistent-orvandel-g"},
       "drive F: /nonexistent-orvandel-g: no such directory"},
  };
  for (const Case& c : cases) {
    auto r = parse(c.args);
    // Parsing accepts a directory that does not exist; only check_drive_directories looks at the
    // host and returns the error text.
    ASSERT_FALSE(r.exit_status);
    EXPECT_EQ(host::check_drive_directories(r.options), c.error);
  }
}

// A file named with --conf has to exist, whereas a missing default file is passed over when it is
// not to be created.
TEST_F(ConfigFileTest, AMissingConfFileIsAnError) {
  testing::internal::CaptureStderr();
  auto r = parse({"--conf", home() + "/none.conf"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(err.find("cannot read " + home() + "/none.conf"), std::string::npos) << err;
}

// Neither config nor config/orvandel exists under the temporary home at first, so writing the
// default file also has to create its parent directories.
TEST_F(ConfigFileTest, TheDefaultFileIsWrittenOnceCommentedAndRead) {
  std::string path = home() + "/config/orvandel/orvandel.conf";
  // Without `create` a missing default file is simply not there.
  EXPECT_FALSE(parse({}, {path, false}).exit_status);
  EXPECT_FALSE(std::filesystem::exists(path));
  // --conf names another file, so the default one is neither written nor read.
  std::string other = write("scale = 4\n", "other.conf");
  auto given = parse({"--conf", other}, {path, true});
  EXPECT_EQ(given.options.scale, 4);
  EXPECT_FALSE(std::filesystem::exists(path));

  auto first = parse({}, {path, true});
  ASSERT_FALSE(first.exit_status);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), host::kDefaultConfigText);
  EXPECT_EQ(first.options.conf, path);
  EXPECT_TRUE(first.options.drives.empty());  // every setting is commented out
  // With no setting active, scale keeps 0, the value it has when nothing sets it.
  EXPECT_EQ(first.options.scale, 0);

  // A user's edit is read, and never written over.
  std::ofstream(path, std::ios::app) << "D = ~/dos\n";
  // Creation is still allowed in this run, yet the existing file must be left alone. The appended
  // line counts as a drive only because the default text ends inside its [drives] section.
  auto second = parse({}, {path, true});
  ASSERT_FALSE(second.exit_status);
  ASSERT_EQ(second.options.drives.size(), 1u);
  EXPECT_EQ(second.options.drives[0].host_dir, home() + "/dos");
}

TEST_F(ConfigFileTest, EveryCommentedSettingOfTheDefaultFileParses) {
  // Uncommenting the examples gives a valid file.
  std::string text = host::kDefaultConfigText;
  std::string uncommented;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A '#' line holding " = " is taken for an example setting, and only the '#' is removed; a
    // space left in front does no harm, since keys may be indented. Explanatory comments in the
    // default text must therefore not contain " = ", or they would be parsed as settings.
    if (line.size() > 1 && line[0] == '#' && line.find(" = ") != std::string::npos) line.erase(0, 1);
    uncommented += line + "\n";
  }
  auto r = parse({"--conf", write(uncommented)});
  ASSERT_FALSE(r.exit_status);
  // Both numbers come from the examples in kDefaultConfigText, so changing its sample drives or
  // scale means changing them here.
  EXPECT_EQ(r.options.drives.size(), 2u);
  EXPECT_EQ(r.options.scale, 2);
}

// The file's one line would by itself end the parse with status 2; --help takes precedence
// although it stands after --conf.
TEST_F(ConfigFileTest, HelpWorksWhateverTheFileHolds) {
  std::string conf = write("nonsense\n");
  testing::internal::CaptureStdout();
  auto r = parse({"--conf", conf, "--help"});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.exit_status, 0);
}

}  // namespace
