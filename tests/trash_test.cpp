// The user's Trash as the freedesktop.org Trash standard lays it out: what a
// desktop file manager needs to restore an entry, the names in files/, the
// top directories' trashes and their checks. Like every unit test, this
// process has HOME and XDG_DATA_HOME in a temporary directory of its own
// from its start (support_env/test_home.cpp); each test checks that first,
// so no test can reach a real Trash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "host/dos/trash.h"
#include "support/machine_fixture.h"
#include "support/scratch_mount.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The Path key of a .trashinfo file, decoded.
std::string decode(const std::string& escaped) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      out += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

struct TrashInfo {
  std::string path;  // decoded
  std::string date;
};
// Parses a .trashinfo as a file manager does: the group header first, then
// its keys; fails the test on anything else.
TrashInfo parse_info(const fs::path& p) {
  std::istringstream lines(read(p));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[Trash Info]") << p;
  TrashInfo info;
  while (std::getline(lines, line)) {
    if (line.rfind("Path=", 0) == 0) info.path = decode(line.substr(5));
    else if (line.rfind("DeletionDate=", 0) == 0) info.date = line.substr(13);
    else ADD_FAILURE() << "unexpected line " << line;
  }
  EXPECT_TRUE(std::regex_match(info.date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << info.date;
  return info;
}

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data && std::string(data).find("/orvandel-home-") != std::string::npos)
        << "XDG_DATA_HOME must be this test process's own";
    trash_ = fs::path(data) / "Trash";
    fs::remove_all(trash_);
  }
  testing_support::TempDir tmp_;
  fs::path trash_;
};

TEST_F(TrashTest, AFileAndATreeGoToTheHomeTrashWithWhatRestoresThem) {
  const std::string odd = "Meeting notes 50% fin\xc3\xa9.txt";
  write(tmp_.path() / "docs" / odd, "minutes");
  write(tmp_.path() / "docs" / "Project" / "a.txt", "aaaa");
  write(tmp_.path() / "docs" / "Project" / "sub" / "b.txt", "bb");
  const time_t before = std::time(nullptr);

  ASSERT_EQ(host::move_to_trash((tmp_.path() / "docs" / odd).string()), host::TrashOutcome::kTrashed);
  ASSERT_EQ(host::move_to_trash((tmp_.path() / "docs" / "Project").string()), host::TrashOutcome::kTrashed);
  EXPECT_FALSE(fs::exists(tmp_.path() / "docs" / odd));
  EXPECT_FALSE(fs::exists(tmp_.path() / "docs" / "Project"));
  EXPECT_EQ(host::trash_directory_for((tmp_.path() / "x").string()), trash_.string());

  const TrashInfo file = parse_info(trash_ / "info" / (odd + ".trashinfo"));
  EXPECT_EQ(file.path, (tmp_.path() / "docs" / odd).string()) << "absolute in the home trash";
  const std::string raw = read(trash_ / "info" / (odd + ".trashinfo"));
  EXPECT_NE(raw.find("Meeting%20notes%2050%25%20fin%C3%A9.txt"), std::string::npos) << raw;
  std::tm when{};
  ASSERT_NE(strptime(file.date.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr);
  when.tm_isdst = -1;
  EXPECT_LE(std::abs(std::difftime(std::mktime(&when), before)), 5) << "local time, now";
  EXPECT_EQ(read(trash_ / "files" / odd), "minutes");
  struct stat st {};
  ASSERT_EQ(::stat(trash_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The tree whole, and its size in the directory size cache.
  EXPECT_EQ(read(trash_ / "files" / "Project" / "sub" / "b.txt"), "bb");
  EXPECT_EQ(read(trash_ / "directorysizes").substr(0, 2), "6 ");
  EXPECT_NE(read(trash_ / "directorysizes").find(" Project\n"), std::string::npos);

  // Restoring is moving back to Path.
  for (const char* name : {"Project", odd.c_str()}) {
    const TrashInfo info = parse_info(trash_ / "info" / (std::string(name) + ".trashinfo"));
    fs::rename(trash_ / "files" / name, info.path);
  }
  EXPECT_EQ(read(tmp_.path() / "docs" / odd), "minutes");
  EXPECT_EQ(read(tmp_.path() / "docs" / "Project" / "sub" / "b.txt"), "bb");
}

TEST_F(TrashTest, SameNamesGetNamesOfTheirOwnAndLinksAreNotFollowed) {
  for (const char* dir : {"a", "b", "c"}) write(tmp_.path() / dir / "notes.txt", dir);
  write(tmp_.path() / "d" / "README", "plain");
  write(tmp_.path() / "target.txt", "target");
  fs::create_symlink(tmp_.path() / "target.txt", tmp_.path() / "d" / "link.txt");
  // A name in files/ without its .trashinfo (a half-done trash) is passed by.
  write(trash_ / "files" / "README", "orphan");
  for (const char* p : {"a/notes.txt", "b/notes.txt", "c/notes.txt", "d/README", "d/link.txt"})
    ASSERT_EQ(host::move_to_trash((tmp_.path() / p).string()), host::TrashOutcome::kTrashed) << p;
  EXPECT_EQ(read(trash_ / "files" / "notes.txt"), "a");
  EXPECT_EQ(read(trash_ / "files" / "notes.2.txt"), "b");
  EXPECT_EQ(read(trash_ / "files" / "notes.3.txt"), "c");
  EXPECT_EQ(parse_info(trash_ / "info" / "notes.3.txt.trashinfo").path, (tmp_.path() / "c" / "notes.txt").string());
  EXPECT_EQ(read(trash_ / "files" / "README"), "orphan");
  EXPECT_EQ(read(trash_ / "files" / "README.2"), "plain");
  EXPECT_FALSE(fs::exists(trash_ / "info" / "README.trashinfo"));
  EXPECT_TRUE(fs::is_symlink(trash_ / "files" / "link.txt"));
  EXPECT_EQ(read(tmp_.path() / "target.txt"), "target");
  // What is in the Trash is not trashed again.
  EXPECT_EQ(host::move_to_trash((trash_ / "files" / "notes.txt").string()), host::TrashOutcome::kNoTrash);
  EXPECT_EQ(host::move_to_trash(trash_.string()), host::TrashOutcome::kNoTrash);
  EXPECT_EQ(host::move_to_trash((tmp_.path() / "missing").string()), host::TrashOutcome::kNoTrash);
}

// On another mount: the trash of its top directory, after the checks.
TEST_F(TrashTest, OtherMountsUseTheTrashOfTheirTopDirectoryAfterItsChecks) {
  ScratchMount mount(tmp_.path() / "stick", "size=1m");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const fs::path top = tmp_.path() / "stick";
  const std::string uid = std::to_string(::geteuid());
  write(top / "docs" / "one.txt", "1");
  ASSERT_EQ(host::move_to_trash((top / "docs" / "one.txt").string()), host::TrashOutcome::kTrashed);
  const fs::path own = top / (".Trash-" + uid);
  EXPECT_EQ(read(own / "files" / "one.txt"), "1");
  EXPECT_EQ(parse_info(own / "info" / "one.txt.trashinfo").path, "docs/one.txt") << "relative to the top";
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(trash_)) << "nothing in the home trash";

  // An administrator's .Trash without the sticky bit is not used; with it,
  // each user has a directory there.
  fs::create_directories(top / ".Trash");
  write(top / "two.txt", "2");
  ASSERT_EQ(host::move_to_trash((top / "two.txt").string()), host::TrashOutcome::kTrashed);
  EXPECT_TRUE(fs::exists(own / "files" / "two.txt"));
  fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
  write(top / "three.txt", "3");
  ASSERT_EQ(host::move_to_trash((top / "three.txt").string()), host::TrashOutcome::kTrashed);
  EXPECT_EQ(read(top / ".Trash" / uid / "files" / "three.txt"), "3");
  EXPECT_EQ(parse_info(top / ".Trash" / uid / "info" / "three.txt.trashinfo").path, "three.txt");

  // A .Trash that is a link, and a .Trash-$uid that is one, are no trash:
  // the entry stays where it is, for the caller to delete.
  fs::remove_all(top / ".Trash");
  fs::create_directory_symlink(tmp_.path(), top / ".Trash");
  fs::remove_all(own);
  fs::create_directory_symlink(tmp_.path(), own);
  write(top / "four.txt", "4");
  EXPECT_EQ(host::move_to_trash((top / "four.txt").string()), host::TrashOutcome::kNoTrash);
  EXPECT_EQ(read(top / "four.txt"), "4");
  EXPECT_FALSE(fs::exists(tmp_.path() / "files"));
}

TEST(TrashPaths, AreEscapedAsUrlsWithTheirSlashes) {
  EXPECT_EQ(host::trash_path_escape("/home/anna/My file#1?.txt"), "/home/anna/My%20file%231%3F.txt");
  EXPECT_EQ(host::trash_path_escape("a%b\n\xff"), "a%25b%0A%FF");
  EXPECT_EQ(host::trash_path_escape("(keep)-_.!~*'"), "(keep)-_.!~*'");
}

}  // namespace
