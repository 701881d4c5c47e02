// The per-user runtime directory: laid out from the installed defaults on
// first start, refreshed on an upgrade without touching what the user owns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/places.h"
#include "host/runtime_dir.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as "", so comparing with non-empty text also
// proves that the file exists. Absence is checked with fs::exists instead.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parents are created first because ofstream makes no directories. The temporary stream closes
// at the end of its statement, so the text is complete before the next call looks at it.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An installation's share/orvandel: the files with their contents, and the
// MANIFEST that lists them (the hash only has to change with the content).
struct Installed {
  std::string version;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> dirs;
};

// Clearing share first makes a second call act as an upgrade: what only the older version shipped
// is gone. For kVersion1 the manifest starts with "orvandel 1", then has lines such as "D FONTS",
// then one "F", hash and path line per file.
void install(const fs::path& share, const Installed& what) {
  fs::remove_all(share);
  std::string manifest = "orvandel " + what.version + "\n";
  for (const std::string& d : what.dirs) {
    // Made explicitly because a directory without files, such as ICONS, would not come from
    // write().
    fs::create_directories(share / d);
    manifest += "D " + d + "\n";
  }
  for (const auto& [path, text] : what.files) {
    write(share / path, text);
    manifest += "F " + std::to_string(std::hash<std::string>{}(text)) + " " + path + "\n";
  }
  write(share / "MANIFEST", manifest);
}

class RuntimeDirTest : public ::testing::Test {
 protected:
  fs::path share() const { return tmp_.path() / "prefix/share/orvandel"; }
  fs::path user() const { return tmp_.path() / "home/.local/share/orvandel"; }
  // Gives back the error text; an empty string means success.
  std::string prepare() { return host::prepare_runtime(share().string(), user().string()); }

  testing_support::TempDir tmp_;
};

const Installed kVersion1 = {
    "1",
    {{"setup.ini", "6\n"}, {"fileassc.dat", "assoc 1\n"}, {"DESKTOP/EDIT.LNK", "edit\n"},
     {"FONTS/VGA.FON", "font 1"}, {"OLDTOOL.COM", "old tool"}, {"SCRNSVRS/STARS.EXE", "stars 1"}},
    {"FONTS", "DESKTOP", "SCRNSVRS", "ICONS"}};

// Each file that is also in version 1 has different text here, so a kept copy and a refreshed one
// can be told apart. OLDTOOL.COM is gone, while NEWTOOL.COM and DESKTOP/NEW.LNK are added.
const Installed kVersion2 = {
    "2",
    {{"setup.ini", "18\n"}, {"fileassc.dat", "assoc 2\n"}, {"DESKTOP/EDIT.LNK", "edit 2\n"},
     {"DESKTOP/NEW.LNK", "new\n"}, {"FONTS/VGA.FON", "font 2"}, {"NEWTOOL.COM", "new tool"},
     {"SCRNSVRS/STARS.EXE", "stars 2"}},
    {"FONTS", "DESKTOP", "SCRNSVRS", "ICONS"}};

TEST_F(RuntimeDirTest, FirstStartLaysOutEverythingShipped) {
  install(share(), kVersion1);
  // write() creates files without the execute bit, so it is set on the shipped copy to show that
  // laying out carries permissions over.
  fs::permissions(share() / "OLDTOOL.COM", fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_EQ(prepare(), "");
  for (const auto& [path, text] : kVersion1.files) EXPECT_EQ(read(user() / path), text) << path;
  EXPECT_TRUE(fs::is_directory(user() / "ICONS"));  // shipped empty, still there
  EXPECT_NE(fs::status(user() / "OLDTOOL.COM").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(user() / "MANIFEST"));
}

TEST_F(RuntimeDirTest, AnUpgradeRefreshesTheProgramAndKeepsWhatTheUserOwns) {
  install(share(), kVersion1);
  ASSERT_EQ(prepare(), "");
  // 19 is neither version's value (6 and 18), so an overwrite from either one would show.
  write(user() / "setup.ini", "19\n");                 // the user's settings
  fs::remove(user() / "fileassc.dat");                 // deleted on purpose
  write(user() / "ICONS/MINE.ICO", "my icon");         // the user's own files
  write(user() / "SCRNSVRS/MINE.EXE", "my saver");
  write(user() / "NOTES.TXT", "notes");

  install(share(), kVersion2);
  ASSERT_EQ(prepare(), "");
  EXPECT_EQ(read(user() / "setup.ini"), "19\n");
  EXPECT_FALSE(fs::exists(user() / "fileassc.dat"));
  // The test never edited this link, so it is kept because of where it lies and not because its
  // content changed.
  EXPECT_EQ(read(user() / "DESKTOP/EDIT.LNK"), "edit\n");  // a user file is never replaced
  EXPECT_EQ(read(user() / "DESKTOP/NEW.LNK"), "new\n");    // one new to what is shipped comes
  EXPECT_EQ(read(user() / "FONTS/VGA.FON"), "font 2");
  EXPECT_EQ(read(user() / "SCRNSVRS/STARS.EXE"), "stars 2");
  EXPECT_EQ(read(user() / "NEWTOOL.COM"), "new tool");
  EXPECT_FALSE(fs::exists(user() / "OLDTOOL.COM"));        // no old companion beside a new shell
  // Files of the user's inside shipped directories survive, so a refresh must not replace a
  // directory as a whole.
  EXPECT_EQ(read(user() / "ICONS/MINE.ICO"), "my icon");
  EXPECT_EQ(read(user() / "SCRNSVRS/MINE.EXE"), "my saver");
  EXPECT_EQ(read(user() / "NOTES.TXT"), "notes");
}

TEST_F(RuntimeDirTest, TheSameVersionTouchesNothing) {
  install(share(), kVersion1);
  ASSERT_EQ(prepare(), "");
  // An upgrade would refresh this font, so its survival shows that an unchanged version stops the
  // copying altogether.
  write(user() / "FONTS/VGA.FON", "patched by hand");
  fs::remove(user() / "setup.ini");
  ASSERT_EQ(prepare(), "");
  EXPECT_EQ(read(user() / "FONTS/VGA.FON"), "patched by hand");
  EXPECT_FALSE(fs::exists(user() / "setup.ini"));  // created once, not again
}

TEST_F(RuntimeDirTest, ADamagedManifestIsRefusedAndNothingIsWritten) {
  // In order: no header line, a path climbing out with "..", an absolute path, a directory
  // climbing out through a subdirectory, and an unknown entry letter.
  for (const char* manifest : {"", "orvandel 1\nF 1 ../../outside\n", "orvandel 1\nF 1 /etc/x\n",
                               "orvandel 1\nD FONTS/../..\n", "orvandel 1\nX what\n"}) {
    write(share() / "MANIFEST", manifest);
    EXPECT_NE(prepare(), "") << manifest;
    // The user directory is shared by all the cases, so a marker left by one wrongly accepted
    // manifest would fail the later ones too.
    EXPECT_FALSE(fs::exists(user() / ".orvandel-installed")) << manifest;
  }
}

TEST_F(RuntimeDirTest, AnInstalledRunStartsInTheUserRuntimeDirectory) {
  install(share(), kVersion1);
  fs::path bin = tmp_.path() / "prefix/bin/orvandel";
  write(bin, "");
  host::Places places = host::places_of(bin.string());
  ASSERT_TRUE(places.installed);
  EXPECT_FALSE(host::places_of((tmp_.path() / "build/orvandel").string()).installed);

  // Keeps the run inside the temporary directory. The expected start directory is this value plus
  // "/orvandel", which is what user() returns.
  setenv("XDG_DATA_HOME", (tmp_.path() / "home/.local/share").c_str(), 1);
  host::Options options;
  options.drives.push_back({'D', "dos", false});
  std::string launch = (tmp_.path() / "start").string();
  ASSERT_EQ(host::settle_start_directory(options, places, launch), "");
  EXPECT_EQ(options.host_cwd, user().string());
  EXPECT_EQ(options.drives[0].host_dir, launch + "/dos");  // relative to where it was started
  EXPECT_EQ(read(user() / "setup.ini"), "6\n");

  // --runtime DIR is laid out the same way; in a build tree it only has to exist.
  options.runtime_dir = "other";
  // A relative runtime_dir is resolved against launch, so "other" becomes launch + "/other". The
  // call has to create it, as nothing in the test does.
  ASSERT_EQ(host::settle_start_directory(options, places, launch), "");
  EXPECT_EQ(options.host_cwd, launch + "/other");
  EXPECT_EQ(read(fs::path(launch) / "other/setup.ini"), "6\n");
  host::Places build_tree;
  options.runtime_dir = "missing";
  EXPECT_NE(host::settle_start_directory(options, build_tree, launch), "");
  options.runtime_dir.clear();
  // With no runtime_dir, a build tree starts in launch itself. That directory exists by now
  // because "other" was laid out beneath it.
  ASSERT_EQ(host::settle_start_directory(options, build_tree, launch), "");
  EXPECT_EQ(options.host_cwd, launch);
}

TEST_F(RuntimeDirTest, EveryMappedDriveButTheFloppiesNeedsAnExistingDirectory) {
  write(tmp_.path() / "file.txt", "not a directory");
  struct Case {
    char letter;
    std::string dir;
    std::string error;
  };
  const std::string t = tmp_.path().string();
  // An empty error means the drive is accepted. The lower-case 'b' shows that the floppy exemption
  // does not depend on the letter's case.
  const Case cases[] = {
      {'D', t, ""},
      {'C', t + "/missing", "drive C: " + t + "/missing: no such directory"},
      {'E', t + "/file.txt", "drive E: " + t + "/file.txt: not a directory"},
      {'A', t + "/missing", ""},  // a floppy drive with no disk
      {'b', t + "/file.txt", ""},
  };
  // Each case gets fresh options with a single drive, so the message can only come from that
  // drive.
  for (const Case& c : cases) {
    host::Options options;
    options.drives.push_back({c.letter, c.dir, false});
    EXPECT_EQ(host::check_drive_directories(options), c.error) << c.letter;
  }
}

}  // namespace
