// The DOS kernel over temporary host directories: paths, find, errors,
// streams, critical errors, and the platform functions that reach it.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "platform/dos.h"
#include "support/file_size_limit.h"
#include "support/machine_fixture.h"
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// Both registers are kept as the callback gets them. The tests read bit 0 of AH as writing, the
// next two bits as the disk area, AL as a drive counted from 0 for A:, and the low byte of DI as
// the error code.
struct CriticalCall {
  uint16_t ax, di;
};

// A test fills the host tree and options_ first and then calls kernel(), which builds the kernel
// on first use. Drives, working directory and path therefore have to be set before that first
// call, while host files may change at any time, and several tests change them mid-run on purpose.
class DosKernelTest : public ::testing::Test {
 protected:
  // C: is <tmp>/c (the working directory unless a test says otherwise).
  void SetUp() override {
    c_ = tmp_.path() / "c";
    fs::create_directories(c_);
    options_.drives.push_back({'C', c_.string()});
    options_.host_cwd = c_.string();
  }

  // The callback stores each critical error before it asks answer_, so answer_ sees a count that
  // starts at 1 for the first error. With no answer_ set it replies 3, fail, and a test that
  // expects no critical error can simply check that calls_ is empty.
  host::DosKernel& kernel() {
    if (!kernel_) {
      kernel_ = std::make_unique<host::DosKernel>(options_, [this](uint16_t ax, uint16_t di) {
        calls_.push_back({ax, di});
        return answer_ ? answer_(calls_.size()) : uint8_t{3};
      });
    }
    return *kernel_;
  }

  // Missing parent folders are made first and an existing file is replaced. The stream is a
  // temporary that closes at the end of its statement, so the bytes are on the host before the
  // path is returned and the kernel can read them at once.
  fs::path write(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path write_c(const std::string& name, std::string_view content) { return write(c_ / name, content); }
  // Reads the host file directly, past the kernel, so the carriage returns and Ctrl-Z that text
  // mode hides stay visible. A missing file gives an empty string here, so absence has to be
  // checked with fs::exists.
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The drive goes into options_ only, so this has to come before the first kernel() call of a
  // test.
  void map(char letter, const fs::path& dir, bool read_only = false) {
    options_.drives.push_back({letter, dir.string(), read_only});
  }

  // Every name that find-first/next give for the pattern, in order.
  std::vector<std::string> find_all(const char* pattern, uint16_t attributes) {
    // The loop stops at the first non-zero code, whatever it is. A missing directory thus gives
    // the same empty list as a pattern without matches, and tests that care which error came back
    // call find_first themselves.
    std::vector<std::string> names;
    FindRecord record{};
    kernel().set_dta(&record);
    for (uint16_t e = kernel().find_first(pattern, attributes); e == 0; e = kernel().find_next())
      names.push_back(record.name);
    return names;
  }

  // A failed open gives a marker text instead of an empty string, so that a test can tell a
  // missing file from an empty one.
  std::string read_stream(const char* path, const char* mode) {
    DosFile* f = kernel().fopen(path, mode);
    if (!f) return "<no file>";
    std::string out;
    // The result stays an int until it has been compared with DOS_EOF; narrowing it to char first
    // could make a data byte look like the end of the file.
    for (int c; (c = kernel().fgetc(f)) != DOS_EOF;) out += static_cast<char>(c);
    kernel().fclose(f);
    return out;
  }

  // Root passes the host's permission checks, so a test that relies on an unwritable directory has
  // to skip itself when this is true.
  static bool is_root() { return geteuid() == 0; }

  // Members are destroyed in reverse order, so kernel_ goes first, while calls_ and answer_, which
  // its callback uses, still exist, and tmp_ goes last. Keep kernel_ at the end of the list.
  testing_support::TempDir tmp_;
  fs::path c_;
  host::Options options_;
  std::vector<CriticalCall> calls_;
  std::function<uint8_t(size_t call)> answer_;
  std::unique_ptr<host::DosKernel> kernel_;
};

using Names = std::vector<std::string>;

// Names are matched without regard to case, and a .. at the root stays at the root.
// C:\..\..\DOCS\README.TXT therefore means C:\DOCS\README.TXT, and the secret folder beside c on
// the host cannot be named from C: at all.
TEST_F(DosKernelTest, PathsMatchAnyCaseAndEitherSlashAndNeverClimbAboveTheRoot) {
  write_c("Docs/Readme.txt", "hello");
  write(tmp_.path() / "secret" / "key.txt", "no");
  for (const char* path : {"C:\\DOCS\\README.TXT", "c:/docs/readme.txt", "\\Docs\\.\\Readme.Txt",
                           "C:\\..\\..\\DOCS\\README.TXT", "C:\\DOCS\\..\\DOCS\\README.TXT", "DOCS\\README.TXT"})
    EXPECT_EQ(read_stream(path, "rb"), "hello") << path;

  uint16_t error = 0;
  EXPECT_EQ(kernel().host_path("C:\\..\\..", &error), c_.string());
  // The .. is dropped at the root, which leaves C:\SECRET\KEY.TXT. The folder SECRET is what is
  // missing there, so the error is path not found and not file not found.
  EXPECT_FALSE(kernel().host_path("C:\\..\\SECRET\\KEY.TXT", &error));
  EXPECT_EQ(error, DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(kernel().change_directory("\\..\\.."), 0);
  char dir[64];
  ASSERT_EQ(kernel().get_directory(0, dir), 0);
  // The directory is given without drive letter or leading backslash, so the root is an empty
  // string.
  EXPECT_STREQ(dir, "");
}

// Two numberings meet here. get_drive and select_drive count from 0, so C: is 2 and Q: is 16.
// get_directory counts from 1 and keeps 0 for the current drive, so C: is 3, D: is 4 and Q: is 17.
TEST_F(DosKernelTest, CurrentDirectoriesArePerDriveAndStartAtTheHostWorkingDirectory) {
  fs::create_directories(c_ / "Work" / "Sub");
  fs::path d = tmp_.path() / "d";
  fs::create_directories(d / "games");
  map('D', d);
  options_.host_cwd = (c_ / "Work").string();

  char dir[64];
  EXPECT_EQ(kernel().get_drive(), 2);
  ASSERT_EQ(kernel().get_directory(0, dir), 0);
  EXPECT_STREQ(dir, "WORK");
  EXPECT_EQ(kernel().change_directory("sub"), 0);
  // Each drive keeps its own directory. This sets the one of D: while C: stays current, and the
  // value is used once select_drive(3) makes D: current below.
  EXPECT_EQ(kernel().change_directory("D:\\GAMES\\"), 0);  // another drive's directory
  EXPECT_EQ(kernel().get_drive(), 2) << "3Bh does not switch drives";
  ASSERT_EQ(kernel().get_directory(3, dir), 0);
  EXPECT_STREQ(dir, "WORK\\SUB");
  ASSERT_EQ(kernel().get_directory(4, dir), 0);
  EXPECT_STREQ(dir, "GAMES");
  EXPECT_EQ(kernel().current_host_directory(), (c_ / "Work" / "Sub").string());

  EXPECT_GE(kernel().select_drive(3), 5);
  EXPECT_EQ(kernel().get_drive(), 3);
  EXPECT_EQ(kernel().current_host_directory(), (d / "games").string());
  kernel().select_drive(16);  // Q: is not mapped: nothing changes
  EXPECT_EQ(kernel().get_drive(), 3);
  EXPECT_EQ(kernel().get_directory(17, dir), DOSERR_INVALID_DRIVE);
  EXPECT_EQ(kernel().dos_path((c_ / "Work" / "Sub").string()), "C:\\WORK\\SUB");
  EXPECT_EQ(kernel().dos_path((d / "games").string()), "D:\\GAMES") << "the closest root wins";
}

// On C: the path would be 8 names of 8 characters and 7 backslashes, 71 in all, over the limit of
// 63. Through D:, mapped to the parent of c, it is longer still by C and a backslash, 73, so
// neither mapped drive can hold it.
TEST_F(DosKernelTest, AWorkingDirectoryTooDeepForDosBecomesADriveOfItsOwn) {
  fs::path deep = c_;
  for (int i = 0; i < 8; ++i) deep /= "level" + std::to_string(i) + "xx";  // 8 x 9 = 72 characters
  fs::create_directories(deep);
  write(deep / "setup.ini", "3");
  map('D', tmp_.path());
  options_.host_cwd = deep.string();
  EXPECT_EQ(kernel().get_drive(), 4) << "E:, the first free letter";
  EXPECT_EQ(read_stream("SETUP.INI", "r"), "3");
  EXPECT_STREQ(kernel().getenv("PATH"), "E:\\");
  EXPECT_EQ(kernel().dos_path(deep.string()), "E:\\");
}

// Long names are cut to six characters, a tilde and a number, so longfilename.txt is listed as
// LONGFI~1.TXT. The leading dot of .hidden is dropped from its DOS name and makes the file hidden,
// so it shows only when the mask asks for hidden files.
TEST_F(DosKernelTest, FindListsDotsFirstThenSortedNamesFilteredByTheAttributeMask) {
  write_c("dir/b.txt", "bb");
  write_c("dir/A.TXT", "a");
  write_c("dir/.hidden", "");
  write_c("dir/longfilename.txt", "");
  fs::create_directories(c_ / "dir" / "sub");
  fs::path tool = write_c("dir/tool", "#!/bin/sh\n");
  // The execute permission is what this adds to tool, a name without an extension; it is then
  // listed as TOOL.EXE and can be opened by that name.
  fs::permissions(tool, fs::perms::owner_all);

  // The mask adds kinds to the ordinary files and takes none away: with 0 just the files come,
  // with the directory bit also the dots and SUB, with the hidden bit also HIDDEN~1.
  EXPECT_EQ(find_all("C:\\DIR\\*.*", 0), (Names{"A.TXT", "B.TXT", "LONGFI~1.TXT", "TOOL.EXE"}));
  EXPECT_EQ(find_all("C:\\DIR\\*.*", ATTR_DIRECTORY),
            (Names{".", "..", "A.TXT", "B.TXT", "LONGFI~1.TXT", "SUB", "TOOL.EXE"}));
  EXPECT_EQ(find_all("C:\\DIR\\*.*", ATTR_DIRECTORY | ATTR_HIDDEN),
            (Names{".", "..", "A.TXT", "B.TXT", "HIDDEN~1", "LONGFI~1.TXT", "SUB", "TOOL.EXE"}));
  EXPECT_EQ(find_all("C:\\DIR\\?.TXT", 0), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(find_all("C:\\DIR\\SUB", ATTR_DIRECTORY), (Names{"SUB"}));
  EXPECT_EQ(find_all("C:\\DIR\\SUB", 0), Names{}) << "directories need 10h";
  EXPECT_EQ(find_all("C:\\*.*", ATTR_DIRECTORY), (Names{"DIR"})) << "no dots in a root";
  EXPECT_EQ(find_all("C:\\*.*", ATTR_VOLUME), (Names{"C"})) << "the label, asked for alone";

  // The executable is reached by its listed name.
  EXPECT_EQ(read_stream("C:\\DIR\\TOOL.EXE", "rb"), "#!/bin/sh\n");
}

TEST_F(DosKernelTest, FindRecordHoldsAttributesPackedTimeSizeAndNameAtItsOffset) {
  fs::path f = write_c("Report.Txt", std::string(1234, 'x'));
  struct tm t {};
  // The year counts from 1900 and the month from 0, so this is 15 June 1994, 9:30:42 local time.
  // An isdst of -1 lets mktime work out daylight saving itself, so the hour that is read back does
  // not shift with the host's time zone.
  t.tm_year = 94, t.tm_mon = 5, t.tm_mday = 15, t.tm_hour = 9, t.tm_min = 30, t.tm_sec = 42, t.tm_isdst = -1;
  struct utimbuf times {mktime(&t), mktime(&t)};
  ASSERT_EQ(utime(f.c_str(), &times), 0);

  // The record starts one byte into the buffer, with a guard byte of 0xEE on each side. A write
  // past either end of the record changes a guard, and the odd start also shows that the kernel
  // fills a record at any address.
  uint8_t bytes[sizeof(FindRecord) + 2];
  std::memset(bytes, 0xEE, sizeof bytes);
  auto* record = reinterpret_cast<FindRecord*>(bytes + 1);
  kernel().set_dta(record);
  ASSERT_EQ(kernel().find_first("*.TXT", 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(bytes + 1 + 0x1E), "REPORT.TXT");
  EXPECT_EQ(record->attributes, ATTR_ARCHIVE);
  // The packed fields are copied out: the checks take references, which
  // must not point at misaligned members.
  const uint32_t size = record->size;
  const uint16_t date = record->date, time = record->time;
  EXPECT_EQ(size, 1234u);
  // The date packs years since 1980 from bit 9, the month from bit 5 and the day below: 1994 gives
  // 14, June 6, so 7168 + 192 + 15 = 7375. The time keeps seconds in steps of two, so 42 is stored
  // as 21.
  EXPECT_EQ(date, (14 << 9) | (6 << 5) | 15);
  EXPECT_EQ(time, (9 << 11) | (30 << 5) | 21);
  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(bytes[sizeof bytes - 1], 0xEE);
  EXPECT_EQ(kernel().get_dta(), record);
}

// A search belongs to the record that was the DTA when it began. Switching the DTA between a and b
// therefore switches searches, and each goes on from its own place.
TEST_F(DosKernelTest, FindErrorsAndInterleavedSearches) {
  for (int i = 0; i < 3; ++i) {
    write_c("one/F" + std::to_string(i) + ".TXT", "");
    write_c("two/G" + std::to_string(i) + ".TXT", "");
  }
  // The error depends on what is missing: a pattern without a match reports no more files, a plain
  // name that does not exist reports file not found, and a missing directory or an unmapped drive
  // reports path not found.
  EXPECT_EQ(kernel().find_first("C:\\ONE\\*.BAK", 0), DOSERR_NO_MORE_FILES);
  EXPECT_EQ(kernel().find_first("C:\\ONE\\NONE.TXT", 0), DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(kernel().find_first("C:\\NONE\\*.*", 0), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(kernel().find_first("Q:\\*.*", 0), DOSERR_PATH_NOT_FOUND);

  FindRecord a{}, b{};
  kernel().set_dta(&a);
  ASSERT_EQ(kernel().find_first("C:\\ONE\\*.*", 0), 0);
  kernel().set_dta(&b);
  ASSERT_EQ(kernel().find_first("C:\\TWO\\*.*", 0), 0);
  kernel().set_dta(&a);
  ASSERT_EQ(kernel().find_next(), 0);
  EXPECT_STREQ(a.name, "F1.TXT");
  kernel().set_dta(&b);
  ASSERT_EQ(kernel().find_next(), 0);
  EXPECT_STREQ(b.name, "G1.TXT");
  ASSERT_EQ(kernel().find_next(), 0);
  // The end is asked for twice because a finished search has to keep saying so, without starting
  // over or failing in another way.
  EXPECT_EQ(kernel().find_next(), DOSERR_NO_MORE_FILES);
  EXPECT_EQ(kernel().find_next(), DOSERR_NO_MORE_FILES);
  FindRecord blank{};
  kernel().set_dta(&blank);
  EXPECT_EQ(kernel().find_next(), DOSERR_NO_MORE_FILES) << "a record no search filled";
}

// Every case here is expected to fail with its own number and to change nothing, so they can share
// one kernel in any order. The checks after the loop confirm that the files are still there and
// that no critical error was raised.
TEST_F(DosKernelTest, OperationsReportDosErrorNumbers) {
  write_c("file.txt", "x");
  write_c("full/inside.txt", "x");
  fs::create_directories(c_ / "empty");
  fs::create_directories(c_ / "here");
  fs::path d = tmp_.path() / "d";
  fs::create_directories(d);
  map('D', d);
  // The start directory is C:\HERE, which gives the current-directory cases something to refuse.
  // It is also why most paths in the table begin with a backslash: without one they would be
  // looked up inside HERE.
  options_.host_cwd = (c_ / "here").string();
  std::string deep = "C:\\" + std::string(130, 'A');

  struct Case {
    const char* what;
    std::function<uint16_t(host::DosKernel&)> call;
    uint16_t expected;
  };
  // The wildcard case has a matching file, FILE.TXT, in the root and still gets file not found,
  // since delete_file does not expand patterns. A rename that changes only the letter case is
  // refused as well, because for DOS the target name already exists.
  const Case cases[] = {
      {"delete missing", [](auto& k) { return k.delete_file("NOPE.TXT"); }, DOSERR_FILE_NOT_FOUND},
      {"delete in missing dir", [](auto& k) { return k.delete_file("\\NODIR\\X.TXT"); }, DOSERR_PATH_NOT_FOUND},
      {"delete a directory", [](auto& k) { return k.delete_file("\\EMPTY"); }, DOSERR_ACCESS_DENIED},
      {"delete with wildcards", [](auto& k) { return k.delete_file("\\*.TXT"); }, DOSERR_FILE_NOT_FOUND},
      {"mkdir existing", [](auto& k) { return k.make_directory("\\EMPTY"); }, DOSERR_ACCESS_DENIED},
      {"mkdir over a file", [](auto& k) { return k.make_directory("\\FILE.TXT"); }, DOSERR_ACCESS_DENIED},
      {"mkdir in missing parent", [](auto& k) { return k.make_directory("\\NODIR\\NEW"); }, DOSERR_PATH_NOT_FOUND},
      {"mkdir bad name", [](auto& k) { return k.make_directory("\\A B"); }, DOSERR_PATH_NOT_FOUND},
      {"rmdir not empty", [](auto& k) { return k.remove_directory("\\FULL"); }, DOSERR_ACCESS_DENIED},
      {"rmdir current", [](auto& k) { return k.remove_directory("C:\\HERE"); }, DOSERR_CURRENT_DIRECTORY},
      {"rename current", [](auto& k) { return k.rename("C:\\HERE", "C:\\THERE"); }, DOSERR_CURRENT_DIRECTORY},
      {"rmdir missing", [](auto& k) { return k.remove_directory("\\NODIR"); }, DOSERR_PATH_NOT_FOUND},
      {"rmdir a file", [](auto& k) { return k.remove_directory("\\FILE.TXT"); }, DOSERR_PATH_NOT_FOUND},
      {"rmdir root", [](auto& k) { return k.remove_directory("C:\\"); }, DOSERR_ACCESS_DENIED},
      {"rename missing", [](auto& k) { return k.rename("\\NOPE", "\\NEW"); }, DOSERR_FILE_NOT_FOUND},
      {"rename onto existing", [](auto& k) { return k.rename("\\FILE.TXT", "\\EMPTY"); }, DOSERR_ACCESS_DENIED},
      {"rename to its own name in other letters", [](auto& k) { return k.rename("\\FILE.TXT", "\\file.Txt"); },
       DOSERR_ACCESS_DENIED},
      {"rename to own dir", [](auto& k) { return k.rename("\\FULL\\INSIDE.TXT", "\\FULL"); }, DOSERR_ACCESS_DENIED},
      {"rename across drives", [](auto& k) { return k.rename("C:\\FILE.TXT", "D:\\FILE.TXT"); },
       DOSERR_NOT_SAME_DEVICE},
      {"rename into missing dir", [](auto& k) { return k.rename("\\FILE.TXT", "\\NODIR\\F"); }, DOSERR_PATH_NOT_FOUND},
      {"chdir missing", [](auto& k) { return k.change_directory("\\NODIR"); }, DOSERR_PATH_NOT_FOUND},
      {"chdir to a file", [](auto& k) { return k.change_directory("\\FILE.TXT"); }, DOSERR_PATH_NOT_FOUND},
      {"chdir unknown drive", [](auto& k) { return k.change_directory("Q:\\"); }, DOSERR_PATH_NOT_FOUND},
      {"attributes missing", [](auto& k) { uint16_t a; return k.get_attributes("\\NOPE", &a); },
       DOSERR_FILE_NOT_FOUND},
      {"over-long path", [&](auto& k) { return k.make_directory(deep.c_str()); }, DOSERR_PATH_NOT_FOUND},
      {"null path", [](auto& k) { return k.delete_file(nullptr); }, DOSERR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(kernel()), c.expected) << c.what;
  EXPECT_TRUE(fs::exists(c_ / "file.txt")) << "under its own name";
  EXPECT_TRUE(fs::exists(c_ / "full" / "inside.txt"));
  EXPECT_TRUE(fs::exists(c_ / "here"));
  EXPECT_TRUE(calls_.empty());
}

// Existing entries are found in any letter case, but a new entry gets its host name exactly as
// typed: letters leads to the folder Letters, and New.txt is stored as New.txt although a search
// lists it as NEW.TXT.
TEST_F(DosKernelTest, ChangesReachTheHostAndNewNamesKeepTheirCase) {
  write_c("old.txt", "data");
  EXPECT_EQ(kernel().make_directory("C:\\Letters"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "Letters"));
  EXPECT_EQ(kernel().rename("OLD.TXT", "letters\\New.txt"), 0);
  EXPECT_EQ(read(c_ / "Letters" / "New.txt"), "data");
  EXPECT_EQ(find_all("\\LETTERS\\*.*", 0), (Names{"NEW.TXT"}));
  EXPECT_EQ(kernel().rename("\\LETTERS", "\\MAIL"), 0);
  uint16_t attributes = 0;
  EXPECT_EQ(kernel().get_attributes("\\MAIL", &attributes), 0);
  EXPECT_EQ(attributes, ATTR_DIRECTORY);
  EXPECT_EQ(kernel().get_attributes("\\MAIL\\NEW.TXT", &attributes), 0);
  EXPECT_EQ(attributes, ATTR_ARCHIVE);
  EXPECT_EQ(kernel().delete_file("\\MAIL\\NEW.TXT"), 0);
  EXPECT_EQ(kernel().remove_directory("\\MAIL"), 0);
  // Everything that was made has been renamed and removed again through the kernel, so an empty
  // folder shows that each step reached the host and left nothing behind.
  EXPECT_TRUE(fs::is_empty(c_));
}

TEST_F(DosKernelTest, DirectoryPathsStopAtSixtyThreeCharacters) {
  std::string path = "C:\\AAAAAAA";  // 7, then six of 9: 61 characters after "C:\"
  ASSERT_EQ(kernel().make_directory(path.c_str()), 0);
  for (int i = 0; i < 6; ++i) {
    path += "\\BBBBBBBB";
    ASSERT_EQ(kernel().make_directory(path.c_str()), 0) << path;
  }
  // The path so far is 7 + 6 x 9 = 61 characters after the drive and root. A backslash and one
  // letter make 63, the most that fits with its closing zero in the 64-byte buffers used for
  // get_directory; a second letter makes 64 and is refused.
  EXPECT_EQ(kernel().make_directory((path + "\\C").c_str()), 0) << "63 characters fit";
  EXPECT_EQ(kernel().change_directory((path + "\\C").c_str()), 0);
  EXPECT_EQ(kernel().make_directory((path + "\\CD").c_str()), DOSERR_PATH_NOT_FOUND);
}

TEST_F(DosKernelTest, TextStreamsDropCarriageReturnsEndAtCtrlZAndWriteCrLf) {
  // The length of 14 is given by hand: nine characters up to and including Ctrl-Z, then the five
  // of after. The literal is split in two because the a would otherwise be read as one more hex
  // digit of \x1A.
  write_c("t.txt", std::string("a\r\nb\r\r\nc\x1A" "after", 14));
  EXPECT_EQ(read_stream("T.TXT", "r"), "a\nb\nc");
  EXPECT_EQ(read_stream("T.TXT", "rb"), std::string("a\r\nb\r\r\nc\x1A" "after", 14));

  DosFile* f = kernel().fopen("T.TXT", "r");
  char line[8];
  ASSERT_NE(kernel().fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a\n");
  // Positions count the bytes in the file and not the characters handed out. The line a plus
  // newline is two characters but three bytes, because the carriage return was skipped, and
  // seeking to 3 lands on the b.
  EXPECT_EQ(kernel().ftell(f), 3) << "raw position";
  ASSERT_EQ(kernel().fseek(f, 3, 0), 0);
  EXPECT_EQ(kernel().fgetc(f), 'b');
  // A size of 2 leaves room for one character and the closing zero. The read skips both carriage
  // returns after the b and hands out the newline, so the next call starts at c.
  ASSERT_NE(kernel().fgets(line, 2, f), nullptr);  // room for one character
  EXPECT_STREQ(line, "\n");
  ASSERT_NE(kernel().fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "c");
  EXPECT_EQ(kernel().fgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(kernel().feof(f));
  EXPECT_EQ(kernel().ftell(f), 8) << "stays on the Ctrl-Z";
  kernel().rewind(f);
  EXPECT_FALSE(kernel().feof(f));
  char buffer[16];
  // Eight bytes come before the Ctrl-Z and three of them are carriage returns, so a text read of
  // the whole file gives five characters.
  EXPECT_EQ(kernel().fread(buffer, 1, sizeof buffer, f), 5u);
  EXPECT_EQ(kernel().fclose(f), 0);

  f = kernel().fopen("OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kernel().fputs("one\ntwo", f), 0);
  EXPECT_EQ(kernel().fputc('\n', f), '\n');
  EXPECT_EQ(kernel().fwrite("3\n", 1, 2, f), 2u);
  // Each newline takes two bytes on disk: one, CR LF and two are 8 bytes, the next newline makes
  // 10, and 3 with its newline makes 13. The results of fputc and fwrite count what the caller
  // passed, not these added bytes.
  EXPECT_EQ(kernel().ftell(f), 13);
  kernel().fclose(f);
  EXPECT_EQ(read(c_ / "OUT.TXT"), "one\r\ntwo\r\n3\r\n");

  // In binary mode the same characters pass through untouched: a lone newline gets no carriage
  // return, and Ctrl-Z does not end the file when it is read back.
  f = kernel().fopen("OUT.BIN", "wb");
  kernel().fwrite("a\nb\r\x1A", 1, 5, f);
  kernel().fclose(f);
  EXPECT_EQ(read(c_ / "OUT.BIN"), "a\nb\r\x1A");
  EXPECT_EQ(read_stream("OUT.BIN", "rb"), "a\nb\r\x1A");

  f = kernel().fopen("OUT.BIN", "ab");
  kernel().fputc('!', f);
  kernel().fclose(f);
  EXPECT_EQ(read(c_ / "OUT.BIN"), "a\nb\r\x1A!");
}

// Writing to a stream opened for reading sets the error flag and leaves the file as it was, and
// rewind clears the flag. Reaching the end of the file sets only the end flag, so a caller can
// tell the two apart.
TEST_F(DosKernelTest, StreamErrorsSetTheErrorFlagAndBadOpensFail) {
  write_c("data.bin", "0123456789");
  fs::create_directories(c_ / "dir");

  DosFile* f = kernel().fopen("DATA.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kernel().fputc('x', f), DOS_EOF);
  EXPECT_TRUE(kernel().ferror(f));
  EXPECT_EQ(kernel().fflags(f) & DOSFILE_ERROR, DOSFILE_ERROR);
  kernel().rewind(f);
  EXPECT_FALSE(kernel().ferror(f));
  kernel().fclose(f);
  EXPECT_EQ(read(c_ / "data.bin"), "0123456789");

  f = kernel().fopen("DATA.BIN", "r+b");
  char two[2];
  ASSERT_EQ(kernel().fread(two, 1, 2, f), 2u);
  // Reads and writes share one position. After 01 has been read the X replaces the 2, and the next
  // read gives 3, so the file ends up as 01X3456789.
  EXPECT_EQ(kernel().fputc('X', f), 'X');  // read then write, no seek between
  EXPECT_EQ(kernel().fgetc(f), '3');
  kernel().fseek(f, -1, 2);
  EXPECT_EQ(kernel().fgetc(f), '9');
  EXPECT_EQ(kernel().fgetc(f), DOS_EOF);
  EXPECT_TRUE(kernel().feof(f));
  EXPECT_FALSE(kernel().ferror(f));
  EXPECT_EQ(kernel().fseek(f, 0, 7), -1);
  kernel().fclose(f);
  EXPECT_EQ(read(c_ / "data.bin"), "01X3456789");

  struct Case {
    const char* path;
    const char* mode;
    uint16_t error;
  };
  // The path and the mode are both judged at the open, and last_error then holds the reason. A
  // mode that is not understood is an invalid function, a directory or the root is access denied,
  // and a name with a space is path not found.
  const Case cases[] = {
      {"NOPE.TXT", "r", DOSERR_FILE_NOT_FOUND}, {"\\NODIR\\X.TXT", "w", DOSERR_PATH_NOT_FOUND},
      {"DIR", "rb", DOSERR_ACCESS_DENIED},      {"DATA.BIN", "rw", DOSERR_INVALID_FUNCTION},
      {"DATA.BIN", "x", DOSERR_INVALID_FUNCTION}, {"Q:\\X.TXT", "r", DOSERR_PATH_NOT_FOUND},
      {"BAD NAME.TXT", "w", DOSERR_PATH_NOT_FOUND}, {"\\", "r", DOSERR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kernel().fopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(kernel().last_error(), c.error) << c.path << " " << c.mode;
  }
  EXPECT_EQ(kernel().fclose(nullptr), DOS_EOF);
  // The pointer leads to a plain char array. A stream function given a pointer that fopen did not
  // hand out has to return DOS_EOF instead of using what it finds there.
  EXPECT_EQ(kernel().fgetc(reinterpret_cast<DosFile*>(two)), DOS_EOF) << "not a stream of ours";
  EXPECT_FALSE(fs::exists(c_ / "BAD NAME.TXT"));
}

// The limit is 100 bytes. The first block of 60 fits and the second would make 120, so the failure
// appears only when buffered data goes to the host. ferror and fflags both have to show it while
// the stream is still open.
TEST_F(DosKernelTest, AWriteThatTheDiskRefusesShowsBeforeTheStreamIsClosed) {
  // A file size limit stands in for a full disk.
  std::optional<FileSizeLimit> full_disk(std::in_place, 100);
  DosFile* f = kernel().fopen("BIG.BIN", "wb");
  ASSERT_NE(f, nullptr);
  std::string block(60, 'x');
  EXPECT_EQ(kernel().fwrite(block.data(), 1, block.size(), f), block.size());
  EXPECT_FALSE(kernel().ferror(f));
  kernel().fwrite(block.data(), 1, block.size(), f);  // still in the buffer
  bool error = kernel().ferror(f);
  uint8_t flags = kernel().fflags(f);
  kernel().fclose(f);
  // The two results are stored above and checked only after the limit is gone, so the reporting of
  // a failure is not itself held to 100 bytes.
  full_disk.reset();
  EXPECT_TRUE(error);
  EXPECT_EQ(flags & DOSFILE_ERROR, DOSFILE_ERROR);
}

// A host file without write permission carries the read-only attribute. Opening it for writing or
// deleting it gives access denied and raises no critical error, unlike a write on a read-only
// drive. The host itself would allow the delete, since that depends on the directory, so the
// kernel has to refuse it.
TEST_F(DosKernelTest, ReadOnlyFilesRefuseWritesAndDeletes) {
  fs::path f = write_c("locked.txt", "keep");
  fs::permissions(f, fs::perms::owner_read);
  uint16_t attributes = 0;
  EXPECT_EQ(kernel().get_attributes("LOCKED.TXT", &attributes), 0);
  EXPECT_EQ(attributes, ATTR_ARCHIVE | ATTR_READ_ONLY);
  EXPECT_EQ(kernel().fopen("LOCKED.TXT", "w"), nullptr);
  EXPECT_EQ(kernel().last_error(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(kernel().delete_file("LOCKED.TXT"), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(read_stream("LOCKED.TXT", "r"), "keep");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(DosKernelTest, MissingMappedDirectoryRaisesDriveNotReadyAndTheAnswerDecides) {
  fs::path d = tmp_.path() / "later";
  map('D', d);
  // 3 fail: the call fails with 83; 0 ignore: with its natural error.
  struct Case {
    uint8_t answer;
    uint16_t result;
  };
  // Abort, 2, ends like fail here. The mapped folder is looked for again on every call, so each
  // round raises its own critical error, and the folder that the retry case makes below is found
  // without a new kernel.
  for (Case c : {Case{3, DOSERR_FAIL}, Case{2, DOSERR_FAIL}, Case{0, DOSERR_NOT_READY}}) {
    calls_.clear();
    answer_ = [&](size_t) { return c.answer; };
    EXPECT_EQ(kernel().find_first("D:\\*.*", 0), c.result) << int(c.answer);
    ASSERT_EQ(calls_.size(), 1u);
    // AH is 4: bit 0 is clear for reading, and the two bits above it hold 2, the root directory
    // area. AL is 3 for D:, counted from 0.
    EXPECT_EQ(calls_[0].ax, 0x0403) << "AH: reading, root; AL: drive D";
    EXPECT_EQ(calls_[0].di & 0xFF, 0x02) << "drive not ready";
  }

  // 1 retry: the handler puts the disk in, and the call goes on.
  calls_.clear();
  answer_ = [&](size_t) {
    fs::create_directories(d);
    write(d / "game.exe", "");
    return uint8_t{1};
  };
  // The handler runs once: it makes the folder and asks for a retry, and the second attempt finds
  // the drive and goes on with the same call, so the caller never sees an error.
  EXPECT_EQ(find_all("D:\\*.*", 0), (Names{"GAME.EXE"}));
  EXPECT_EQ(calls_.size(), 1u);
}

// read_sector counts drives from 0 for A:, as AL does in a critical error, while disk_free counts
// from 1. Drive 2 in disk_free is therefore B:, and the recorded AL for it is 1.
TEST_F(DosKernelTest, FloppyDrivesHaveNoDiskUnlessMapped) {
  fs::path floppy = tmp_.path() / "floppy";
  fs::create_directories(floppy);
  map('A', floppy);
  uint8_t sector[512];
  // The buffer starts as 0xAA so that the zeros checked below must have been written by the call.
  // A mapped floppy without a disk.img still reads as a sector of zeros.
  std::memset(sector, 0xAA, sizeof sector);
  EXPECT_TRUE(kernel().read_sector(0, sector));
  EXPECT_EQ(sector[0], 0);
  EXPECT_EQ(sector[511], 0);
  // The image is longer than one sector and no multiple of 512, and just its first 512 bytes come
  // back. It is added after the first read, so the file has to be looked for on each read.
  std::string image(600, 'I');
  image[0] = '\xEB';
  write(floppy / "disk.img", image);
  EXPECT_TRUE(kernel().read_sector(0, sector));
  EXPECT_EQ(sector[0], 0xEB);
  EXPECT_EQ(sector[511], 'I');
  EXPECT_FALSE(kernel().read_sector(1, sector)) << "no disk in B:";
  EXPECT_FALSE(kernel().read_sector(0x80, sector));

  // B: has no disk: DOS calls on it are "drive not ready" on drive 1.
  DiskFree f = kernel().disk_free(2);
  EXPECT_EQ(f.ax, 0xFFFF);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].ax & 0xFF, 1);
  EXPECT_EQ(calls_[0].di, 2);
  EXPECT_EQ(kernel().disk_free(1).cx, 512) << "A: has a disk";

  fs::remove_all(floppy);
  EXPECT_FALSE(kernel().read_sector(0, sector)) << "the mapped folder went away";
}

// The write is refused before the host is touched, and the refusal goes through the critical error
// handler. For fopen this happens at the open, also for r+b on an existing file, and not at the
// first write.
TEST_F(DosKernelTest, WritesOnReadOnlyDrivesRaiseWriteProtection) {
  fs::path e = tmp_.path() / "e";
  write(e / "keep.txt", "safe");
  map('E', e, /*read_only=*/true);

  struct Case {
    const char* what;
    std::function<uint16_t(host::DosKernel&)> call;
    uint8_t area;
  };
  const Case cases[] = {
      {"delete", [](auto& k) { return k.delete_file("E:\\KEEP.TXT"); }, 2},
      {"mkdir", [](auto& k) { return k.make_directory("E:\\NEW"); }, 2},
      {"rename", [](auto& k) { return k.rename("E:\\KEEP.TXT", "E:\\GONE.TXT"); }, 2},
      {"create", [](auto& k) { return k.fopen("E:\\NEW.TXT", "w") ? 0 : k.last_error(); }, 2},
      {"overwrite", [](auto& k) { return k.fopen("E:\\KEEP.TXT", "r+b") ? 0 : k.last_error(); }, 2},
  };
  for (const Case& c : cases) {
    calls_.clear();
    EXPECT_EQ(c.call(kernel()), DOSERR_FAIL) << c.what;
    ASSERT_EQ(calls_.size(), 1u) << c.what;
    // The cases all act on the root, area 2. AH is then 1 for writing plus 2 shifted left by one,
    // 5, and with AL 4 for E: the value is 0x0504.
    EXPECT_EQ(calls_[0].ax, ((1 | c.area << 1) << 8) | 4) << c.what << ": writing, drive E";
    EXPECT_EQ(calls_[0].di & 0xFF, 0x00) << c.what << ": write protection";
  }
  calls_.clear();
  answer_ = [](size_t) { return uint8_t{0}; };
  EXPECT_EQ(kernel().delete_file("E:\\KEEP.TXT"), DOSERR_WRITE_PROTECT) << "ignored";
  // The file is looked for before write protection is considered, so a missing one gives its
  // ordinary error and no critical error. That is why the count stays at 1 to the end of the test.
  EXPECT_EQ(kernel().delete_file("E:\\NOPE.TXT"), DOSERR_FILE_NOT_FOUND) << "nothing to write";
  EXPECT_EQ(read_stream("E:\\KEEP.TXT", "r"), "safe");
  EXPECT_EQ(kernel().disk_free(5).cx, 512);
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(kernel().drive_map_environment().find("E=" + e.string() + ":ro") != std::string::npos, true);
}

TEST_F(DosKernelTest, UnwritableHostDirectoryIsWriteProtected) {
  if (is_root()) GTEST_SKIP() << "root writes everything";
  fs::path sub = c_ / "sub";
  fs::create_directories(sub);
  fs::path inside = write(sub / "f.txt", "x");
  // Read and execute let the folder be listed and entered, but without write permission the host
  // will not remove an entry from it. The kernel reports this as write protection, just as on a
  // read-only drive.
  fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(kernel().delete_file("\\SUB\\F.TXT"), DOSERR_FAIL);
  ASSERT_EQ(calls_.size(), 1u);
  // The area is 3 here, where the root gave 2, because the file lies in a subdirectory: AH is 1 +
  // 6 = 7, and AL is 2 for C:.
  EXPECT_EQ(calls_[0].ax, ((1 | 3 << 1) << 8) | 2) << "writing a file area on C:";
  EXPECT_TRUE(fs::exists(inside));
  // The file itself stays writable: changing it is no directory write.
  DosFile* f = kernel().fopen("\\SUB\\F.TXT", "wb");
  EXPECT_NE(f, nullptr);
  kernel().fclose(f);
  // Write permission has to come back, or the temporary tree could not be removed at the end of
  // the test.
  fs::permissions(sub, fs::perms::owner_all);
}

// In the result AX is sectors per cluster, BX free clusters, CX bytes per sector and DX all
// clusters, with AX as 0xFFFF for an invalid drive. Q: and number 200 get that answer without a
// critical error, whereas B: without a disk raises one.
TEST_F(DosKernelTest, DiskFreeAndEnvironment) {
  options_.path = "C:\\DOS;C:\\UTIL";
  DiskFree f = kernel().disk_free(0);
  EXPECT_NE(f.ax, 0xFFFF);
  EXPECT_EQ(f.cx, 512);
  EXPECT_LE(f.bx, f.dx);
  EXPECT_EQ(kernel().disk_free(17).ax, 0xFFFF);
  EXPECT_EQ(kernel().disk_free(200).ax, 0xFFFF);
  EXPECT_STREQ(kernel().getenv("PATH"), "C:\\DOS;C:\\UTIL");
  EXPECT_EQ(kernel().getenv("HOME"), nullptr);
  EXPECT_TRUE(calls_.empty());
}

// With no path option, PATH and COMSPEC are built from the starting directory in its DOS form, so
// programs beside the starting place are found.
TEST_F(DosKernelTest, DefaultPathIsTheStartingDirectory) {
  fs::create_directories(c_ / "Orvandel");
  options_.host_cwd = (c_ / "Orvandel").string();
  EXPECT_STREQ(kernel().getenv("PATH"), "C:\\ORVANDEL");
  EXPECT_STREQ(kernel().getenv("COMSPEC"), "C:\\ORVANDEL\\COMMAND.COM");
  uint16_t error = 0;
  // The false says that the last part of the path need not exist, as for a file about to be made.
  // The name must still be one that DOS could create, so the space rules this one out, while
  // NEW.TXT gives a path although no such file exists yet.
  EXPECT_EQ(kernel().host_path("C:\\ORVANDEL\\New File.txt", &error, false), std::nullopt);
  EXPECT_EQ(kernel().host_path("NEW.TXT", &error, false), (c_ / "Orvandel" / "NEW.TXT").string());
  EXPECT_EQ(kernel().host_path("NEW.TXT", &error), std::nullopt);
  EXPECT_EQ(error, DOSERR_FILE_NOT_FOUND);
}

// --- Names that stay put ----------------------------------------------------

TEST_F(DosKernelTest, AliasesAndTheCurrentDirectoryStayPutWhenSiblingsAppear) {
  // Once given, an alias stays with its entry for the run. Journey One sorts before Journey Two,
  // so numbers worked out afresh from a sorted listing would hand JOURNE~1 to the newcomer and
  // move the current directory under a running program.
  const fs::path home = c_ / "home";
  write(home / "Journey Two" / "setup.ini", "two");
  write(home / "docs" / "Long name B.txt", "b");
  options_.host_cwd = (home / "Journey Two").string();
  char dir[64];
  ASSERT_EQ(kernel().get_directory(0, dir), 0);
  EXPECT_STREQ(dir, "HOME\\JOURNE~1");
  EXPECT_EQ(find_all("C:\\HOME\\DOCS\\*.*", 0), Names({"LONGNA~1.TXT"}));

  // Siblings that sort before the named ones appear on the host mid-run.
  write(home / "Journey One" / "setup.ini", "one");
  write(home / "docs" / "Long name A.txt", "a");
  EXPECT_EQ(read_stream("SETUP.INI", "r"), "two") << "the current directory is the one it was set to";
  EXPECT_EQ(read_stream("C:\\HOME\\JOURNE~1\\SETUP.INI", "r"), "two");
  EXPECT_EQ(read_stream("C:\\HOME\\JOURNE~2\\SETUP.INI", "r"), "one") << "the newcomer gets a new alias";
  EXPECT_EQ(read_stream("C:\\HOME\\DOCS\\LONGNA~1.TXT", "r"), "b");
  EXPECT_EQ(kernel().current_host_directory(), (home / "Journey Two").string());
  EXPECT_EQ(kernel().dos_path((home / "Journey One").string()), "C:\\HOME\\JOURNE~2");

  // A directory entered by an alias stays the same when its alias's owner
  // leaves and another long name arrives; the alias is never given again.
  ASSERT_EQ(kernel().change_directory("C:\\HOME\\DOCS"), 0);
  fs::remove(home / "docs" / "Long name B.txt");
  write(home / "docs" / "Long name C.txt", "c");
  EXPECT_EQ(read_stream("LONGNA~1.TXT", "r"), "<no file>");
  // Two long names are left in the folder and neither gets LONGNA~1.TXT, which belonged to the
  // deleted file. A program still holding that old name gets no file instead of a different one.
  EXPECT_EQ(find_all("*.*", 0), Names({"LONGNA~2.TXT", "LONGNA~3.TXT"}));
  ASSERT_EQ(kernel().change_directory("..\\JOURNE~2"), 0);
  write(home / "Journey Ahead" / "setup.ini", "ahead");
  EXPECT_EQ(read_stream("SETUP.INI", "r"), "one");
  ASSERT_EQ(kernel().get_directory(0, dir), 0);
  EXPECT_STREQ(dir, "HOME\\JOURNE~2");
}

// A copy made under the alias of a long host name gets that long name.
TEST_F(DosKernelTest, EntriesMadeUnderAnAliasGetItsLongNameAndAnswerToTheAlias) {
  write_c("A/Meeting notes final version.txt", "minutes");
  write_c("A/Project plans/x.txt", "x");
  fs::create_directories(c_ / "B");
  // Using an alias teaches the kernel which long name it stands for. This read and the attribute
  // call below do so for a file and a folder, and the creations in B then take their host names
  // from what was learned.
  EXPECT_EQ(read_stream("C:\\A\\MEETIN~1.TXT", "rb"), "minutes");  // the copy's source
  ASSERT_EQ(kernel().get_attributes("C:\\A\\PROJEC~1", nullptr), 0);

  DosFile* f = kernel().fopen("C:\\B\\MEETIN~1.TXT", "wb");
  ASSERT_NE(f, nullptr);
  kernel().fputs("copy", f);
  ASSERT_EQ(kernel().fclose(f), 0);
  EXPECT_EQ(read(c_ / "B" / "Meeting notes final version.txt"), "copy");
  EXPECT_EQ(kernel().make_directory("C:\\B\\PROJEC~1"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "B" / "Project plans"));
  // They answer to the names they were made under: a second copy finds its
  // target.
  EXPECT_EQ(find_all("C:\\B\\*.*", 0x10), (Names{".", "..", "MEETIN~1.TXT", "PROJEC~1"}));
  EXPECT_EQ(read_stream("C:\\B\\MEETIN~1.TXT", "rb"), "copy");
  EXPECT_EQ(kernel().make_directory("C:\\B\\PROJEC~1"), DOSERR_ACCESS_DENIED) << "it exists";
  // A rename to the alias makes the long name too.
  write_c("B/plain.txt", "p");
  EXPECT_EQ(read_stream("C:\\A\\PROJEC~1\\X.TXT", "rb"), "x");
  // The .. leads out of B, so the file becomes C:\PROJEC~1 and is stored in the root as Project
  // plans. The long name follows from the alias alone, not from the folder it was first seen in.
  EXPECT_EQ(kernel().rename("C:\\B\\PLAIN.TXT", "C:\\B\\..\\PROJEC~1"), 0);
  EXPECT_EQ(read(c_ / "Project plans"), "p");

  // Where the long name is taken (by an entry with another alias), the new
  // entry is made under the alias text, and answers to it.
  write_c("D/Meeting a.txt", "a");
  write_c("D/Meeting notes final version.txt", "theirs");
  EXPECT_EQ(find_all("C:\\D\\*.*", 0), (Names{"MEETIN~1.TXT", "MEETIN~2.TXT"}));
  ASSERT_EQ(kernel().delete_file("C:\\D\\MEETIN~1.TXT"), 0);
  EXPECT_EQ(read_stream("C:\\A\\MEETIN~1.TXT", "rb"), "minutes");
  f = kernel().fopen("C:\\D\\MEETIN~1.TXT", "wb");
  ASSERT_NE(f, nullptr);
  kernel().fputs("copy", f);
  ASSERT_EQ(kernel().fclose(f), 0);
  // Writing to the long name would have replaced the other file, so the new one is stored on the
  // host literally as MEETIN~1.TXT, and both files keep their own content.
  EXPECT_EQ(read(c_ / "D" / "MEETIN~1.TXT"), "copy");
  EXPECT_EQ(read(c_ / "D" / "Meeting notes final version.txt"), "theirs");
  EXPECT_EQ(find_all("C:\\D\\*.*", 0), (Names{"MEETIN~1.TXT", "MEETIN~2.TXT"}));
  EXPECT_EQ(read_stream("C:\\D\\MEETIN~1.TXT", "rb"), "copy");
  EXPECT_EQ(read_stream("C:\\D\\MEETIN~2.TXT", "rb"), "theirs");

  // A companion, given the run's names, sees them the same.
  host::Options companion;
  companion.drives = options_.drives;
  host::DosKernel other(companion, nullptr);
  // The table is handed over before the first lookup. The second kernel then resolves each alias
  // as the first one does, including the file stored literally under its alias, instead of
  // numbering the names itself.
  other.adopt_names_table(kernel().names_table());
  uint16_t error = 0;
  EXPECT_EQ(other.host_path("C:\\B\\MEETIN~1.TXT", &error), (c_ / "B" / "Meeting notes final version.txt").string());
  EXPECT_EQ(other.host_path("C:\\D\\MEETIN~1.TXT", &error), (c_ / "D" / "MEETIN~1.TXT").string());
}

// A DOS name that names no entry never reaches a host entry that answers to
// another: here the alias LONGFI~1.TXT, handed out for an entry since
// deleted, is the host name of a file listed as LONGFI~3.TXT, and the long
// name the alias would give is taken.
TEST_F(DosKernelTest, AStaleAliasNeverReachesAnotherEntry) {
  // After these steps LONGFI~1.TXT in Z has no owner: its file is deleted, the host file literally
  // called so is listed as LONGFI~3.TXT, and Long file a.txt, the long name learned from folder A,
  // answers to LONGFI~2.TXT.
  write_c("Z/Long file 0.txt", "0");
  write_c("Z/Long file a.txt", "z's own");
  write_c("A/Long file a.txt", "source");
  EXPECT_EQ(find_all("C:\\Z\\*.*", 0), (Names{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
  ASSERT_EQ(kernel().delete_file("C:\\Z\\LONGFI~1.TXT"), 0);
  write_c("Z/LONGFI~1.TXT", "edited");  // made on the host
  EXPECT_EQ(find_all("C:\\Z\\*.*", 0), (Names{"LONGFI~2.TXT", "LONGFI~3.TXT"}));
  EXPECT_EQ(read_stream("C:\\A\\LONGFI~1.TXT", "rb"), "source");

  struct Case {
    const char* what;
    std::function<uint16_t(host::DosKernel&)> call;
  };
  // Creating calls have no host name left to use: the literal one and the long one both belong to
  // entries with other aliases. They therefore fail like the calls that need an existing file,
  // where falling back to either name would overwrite something.
  const Case cases[] = {
      {"open", [](auto& k) { return k.fopen("C:\\Z\\LONGFI~1.TXT", "rb") ? 0 : k.last_error(); }},
      {"create", [](auto& k) { return k.fopen("C:\\Z\\LONGFI~1.TXT", "wb") ? 0 : k.last_error(); }},
      {"append", [](auto& k) { return k.fopen("C:\\Z\\LONGFI~1.TXT", "ab") ? 0 : k.last_error(); }},
      {"delete", [](auto& k) { return k.delete_file("C:\\Z\\LONGFI~1.TXT"); }},
      {"rename it", [](auto& k) { return k.rename("C:\\Z\\LONGFI~1.TXT", "C:\\Z\\NEW.TXT"); }},
      {"rename onto it", [](auto& k) { return k.rename("C:\\Z\\LONGFI~2.TXT", "C:\\Z\\LONGFI~1.TXT"); }},
      {"mkdir", [](auto& k) { return k.make_directory("C:\\Z\\LONGFI~1.TXT"); }},
      {"host path", [](auto& k) {
         uint16_t e = 0;
         return k.host_path("C:\\Z\\LONGFI~1.TXT", &e, false) ? 0 : e;
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(kernel()), DOSERR_FILE_NOT_FOUND) << c.what;
  EXPECT_EQ(read(c_ / "Z" / "LONGFI~1.TXT"), "edited");
  EXPECT_EQ(read(c_ / "Z" / "Long file a.txt"), "z's own");
  EXPECT_EQ(std::distance(fs::directory_iterator(c_ / "Z"), {}), 2);

  // A stale directory alias after a host change names nothing: the path a
  // program would be handed for it (DELTREE's) leads nowhere.
  write_c("E/Long dir one/keep.txt", "k");
  ASSERT_EQ(kernel().get_attributes("C:\\E\\LONGDI~1", nullptr), 0);
  fs::rename(c_ / "E" / "Long dir one", c_ / "E" / "Other");
  write_c("E/LONGDI~1/theirs.txt", "t");
  uint16_t error = 0;
  EXPECT_EQ(kernel().host_path("C:\\E\\LONGDI~1", &error), std::nullopt);
  EXPECT_EQ(error, DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(kernel().host_path("C:\\E\\LONGDI~1\\THEIRS.TXT", &error), std::nullopt);
  EXPECT_EQ(error, DOSERR_PATH_NOT_FOUND);
  // A path for something yet to be made is still given, but it must not be the newcomer's folder,
  // so nothing may exist at it.
  auto made = kernel().host_path("C:\\E\\LONGDI~1", &error, false);
  ASSERT_TRUE(made);
  EXPECT_FALSE(fs::exists(*made)) << *made;
}

// The answer comes from the host file behind each name, so drive, letter case, alias, .. and
// symbolic links make no difference. Equal names in different folders are different files, and a
// name that leads to nothing is the same as nothing.
TEST_F(DosKernelTest, SameFileIsDecidedByHostIdentityThroughEveryName) {
  write_c("note.txt", "n");
  write_c("sub/note.txt", "other");
  write_c("Long file name.txt", "l");
  fs::create_symlink(c_ / "note.txt", c_ / "link.txt");
  fs::create_symlink(c_ / "sub", c_ / "linkdir");
  map('D', tmp_.path());  // reaches C:'s directory as D:\C, as C: = / reaches every drive
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\NOTE.TXT", "D:\\C\\NOTE.TXT", true},
      {"C:\\NOTE.TXT", "C:\\LINK.TXT", true},
      {"C:\\NOTE.TXT", ".\\NOTE.TXT", true},
      {"C:\\NOTE.TXT", "SUB\\..\\note.txt", true},
      {"C:\\LONGFI~1.TXT", "D:\\C\\LONGFI~1.TXT", true},
      {"C:\\SUB", "C:\\LINKDIR\\", true},
      {"C:\\SUB", "D:\\C\\SUB", true},
      {"C:\\NOTE.TXT", "C:\\SUB\\NOTE.TXT", false},  // equal names, different files
      {"C:\\NOTE.TXT", "C:\\MISSING.TXT", false},
      {"C:\\", "D:\\C", true},
      {"C:\\", "D:\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kernel().same_file(c.a, c.b), c.same) << c.a << " " << c.b;
  EXPECT_FALSE(kernel().same_file("A:\\NOTE.TXT", "C:\\NOTE.TXT"));
  EXPECT_TRUE(calls_.empty()) << "asking raises no critical error";
}

TEST_F(DosKernelTest, ReadOnlyBelongsToTheHostDirectoryThroughEveryDrive) {
  const fs::path e = tmp_.path() / "e";
  write(e / "keep.txt", "safe");
  write(e / "sub" / "inner.txt", "inner");
  fs::create_directories(e / "empty");
  map('E', e, /*read_only=*/true);
  map('D', tmp_.path());  // D:\E is E:'s directory, like C:\ on the host root
  fs::create_symlink(e, c_ / "toe");
  fs::create_symlink(e / "keep.txt", c_ / "keep.lnk");
  // The same folder is reached in three ways: as E: itself, as a subfolder of the writable D:, and
  // through a symbolic link on C:. Each change has to be refused alike, so the check must follow
  // the resolved host folder and not the drive letter.
  for (const char* base : {"E:\\", "D:\\E\\", "C:\\TOE\\"}) {
    const std::string b = base;
    struct Case {
      std::string what;
      std::function<uint16_t(host::DosKernel&)> call;
    };
    const Case cases[] = {
        {"delete", [&](auto& k) { return k.delete_file((b + "KEEP.TXT").c_str()); }},
        {"mkdir", [&](auto& k) { return k.make_directory((b + "NEW").c_str()); }},
        {"rmdir", [&](auto& k) { return k.remove_directory((b + "EMPTY").c_str()); }},
        {"rename", [&](auto& k) { return k.rename((b + "KEEP.TXT").c_str(), (b + "GONE.TXT").c_str()); }},
        {"create", [&](auto& k) { return k.fopen((b + "SUB\\NEW.TXT").c_str(), "wb") ? 0 : k.last_error(); }},
        {"overwrite", [&](auto& k) { return k.fopen((b + "KEEP.TXT").c_str(), "wb") ? 0 : k.last_error(); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(kernel()), DOSERR_FAIL) << base << " " << c.what;
  }
  EXPECT_EQ(kernel().fopen("C:\\KEEP.LNK", "ab"), nullptr) << "a link into the drive writes nothing";
  EXPECT_EQ(kernel().last_error(), DOSERR_FAIL);
  EXPECT_EQ(read_stream("E:\\KEEP.TXT", "rb"), "safe");
  EXPECT_TRUE(fs::exists(e / "empty"));
  // The four entries are keep.txt, sub, inner.txt and empty.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(e), {}), 4) << "nothing new";
  EXPECT_TRUE(kernel().is_read_only_host((c_ / "toe" / "sub").string()));
  // The folder ee begins with the same characters as the read-only e, so paths have to be compared
  // part by part and not as plain text prefixes.
  EXPECT_FALSE(kernel().is_read_only_host((tmp_.path() / "ee").string())) << "a neighbour with a longer name";
  EXPECT_EQ(kernel().make_directory("D:\\NEWDIR"), 0) << "beside it, D: is writable";
  // What mounts a drive whole (the DOS engine) must know it reaches E:'s folder.
  EXPECT_TRUE(kernel().drive_reaches_read_only(4));
  EXPECT_TRUE(kernel().drive_reaches_read_only(3));
  EXPECT_FALSE(kernel().drive_reaches_read_only(2)) << "C: holds only a link to it";
  EXPECT_FALSE(kernel().drive_reaches_read_only(5)) << "not mapped";
}

// The default C: stands on a temporary tree here (the test seam), so a
// broken rule writes only there.
TEST_F(DosKernelTest, TheDefaultDriveMapWritesOnlyInTheHomeRuntimeAndTemporaryDirectories) {
  const fs::path root = tmp_.path() / "root";
  write(root / "etc" / "passwd", "root:x:0:0");
  write(root / "home" / "anna" / "note.txt", "mine");
  write(root / "srv" / "data" / "keep.txt", "d");
  fs::create_directories(root / "run");
  fs::create_directories(root / "scratch");
  fs::create_symlink(root / "etc", root / "home" / "anna" / "to-etc");
  fs::create_symlink(root / "etc" / "passwd", root / "home" / "anna" / "passwd.lnk");
  // The home and temporary directories come from the environment, so both are set before the first
  // kernel() call; the third writable place is the directory the run starts in. The C: that SetUp
  // added is removed so that the default one is used.
  ScopedEnv home("HOME", (root / "home" / "anna").string());
  ScopedEnv tmpdir("TMPDIR", (root / "scratch").string());
  options_.drives.clear();
  options_.default_c_root = root.string();
  options_.host_cwd = (root / "run").string();
  map('D', root / "srv" / "data");

  struct Case {
    const char* what;
    std::function<uint16_t(host::DosKernel&)> call;
    bool allowed;
  };
  // The lambda returns the result of fclose, so a write that fails only when the stream is closed
  // would count as a failure too. It keeps just the pointer, which is fine for the string literals
  // passed here.
  auto create = [](const char* path) {
    return [path](host::DosKernel& k) {
      DosFile* f = k.fopen(path, "wb");
      return f ? uint16_t(k.fclose(f)) : k.last_error();
    };
  };
  // A change is judged by the folder it really lands in. Writing through a link into etc is
  // refused, but deleting the link changes only the home and is allowed; that case comes after the
  // one that opens the same link. Renaming the home changes its parent, which is not writable.
  const Case cases[] = {
      {"create in /etc", create("C:\\ETC\\NEW.CFG"), false},
      {"replace a system file", create("C:\\ETC\\PASSWD"), false},
      {"append to it", [](auto& k) { return k.fopen("C:\\ETC\\PASSWD", "ab") ? 0 : k.last_error(); }, false},
      {"delete it", [](auto& k) { return k.delete_file("C:\\ETC\\PASSWD"); }, false},
      {"mkdir at the root", [](auto& k) { return k.make_directory("C:\\NEWDIR"); }, false},
      {"move out of the home", [](auto& k) { return k.rename("C:\\HOME\\ANNA\\NOTE.TXT", "C:\\HOME\\NOTE.TXT"); },
       false},
      {"through a link in the home", create("C:\\HOME\\ANNA\\TO-ETC\\NEW.CFG"), false},
      {"the home itself", [](auto& k) { return k.rename("C:\\HOME\\ANNA", "C:\\HOME\\BERT"); }, false},
      {"in the home", create("C:\\HOME\\ANNA\\NEW.TXT"), true},
      {"mkdir in the home", [](auto& k) { return k.make_directory("C:\\HOME\\ANNA\\SUB"); }, true},
      {"through a file link in the home", [](auto& k) { return k.fopen("C:\\HOME\\ANNA\\PASSWD.LNK", "ab") ? 0 : k.last_error(); },
       false},
      {"the link in the home itself", [](auto& k) { return k.delete_file("C:\\HOME\\ANNA\\PASSWD.LNK"); }, true},
      {"in the runtime directory", create("C:\\RUN\\SETUP.INI"), true},
      {"in the temporary directory", create("C:\\SCRATCH\\X.TMP"), true},
      {"a folder mapped to D:", create("D:\\NEW.TXT"), true},
      {"the same folder through C:", create("C:\\SRV\\DATA\\NEW2.TXT"), true},
  };
  for (const Case& c : cases) {
    calls_.clear();
    const uint16_t result = c.call(kernel());
    if (c.allowed) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_TRUE(calls_.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(result, DOSERR_FAIL) << c.what;
    ASSERT_EQ(calls_.size(), 1u) << c.what;
    // The mask keeps AL and the write bit of AH and drops the area bits, because the cases lie
    // both in the root and in subfolders. What remains is 0x100 for writing plus 2 for C:.
    EXPECT_EQ(calls_[0].ax & 0x1FF, 0x102) << c.what << ": a write on C:";
    EXPECT_EQ(calls_[0].di & 0xFF, 0x00) << c.what << ": write protection";
  }
  EXPECT_EQ(read(root / "etc" / "passwd"), "root:x:0:0");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "etc"), {}), 1) << "nothing new in /etc";
  EXPECT_TRUE(fs::exists(root / "home" / "anna" / "note.txt"));
  EXPECT_FALSE(fs::exists(root / "newdir"));
  EXPECT_TRUE(fs::exists(root / "home" / "anna" / "NEW.TXT"));

  // A companion gets the same map through its environment and judges alike.
  const std::string map = kernel().drive_map_environment();
  EXPECT_NE(map.find("C=" + root.string() + ":writable="), std::string::npos) << map;
  host::Options companion;
  companion.drives = host::parse_drive_map(map);
  // The second kernel starts in a folder that the map does not list. It stays read-only, as the
  // verdict on home/x shows, so starting there adds nothing to a map that was handed over.
  companion.host_cwd = (root / "home").string();  // not a writable place of its own
  host::DosKernel other(companion, nullptr);
  EXPECT_EQ(other.drive_map_environment(), map);
  using Change = host::DosKernel::Change;
  EXPECT_EQ(other.change_verdict((root / "etc" / "x").string()), Change::kReadOnlyArea);
  EXPECT_EQ(other.change_verdict((root / "home" / "anna" / "to-etc" / "x").string()), Change::kReadOnlyArea);
  EXPECT_EQ(other.change_verdict((root / "run" / "x").string()), Change::kAllowed);
  EXPECT_EQ(other.change_verdict((root / "home" / "x").string()), Change::kReadOnlyArea);
  EXPECT_TRUE(other.drive_reaches_read_only(2));
}

// A drive mapped to a folder is a sandbox: a link in it that leads off the
// map takes no change there (error 5, no critical error), while reading
// through it is allowed.
TEST_F(DosKernelTest, ChangesThroughALinkOffTheMapAreRefused) {
  const fs::path outside = tmp_.path() / "outside";
  write(outside / "data.txt", "theirs");
  fs::create_symlink(outside, c_ / "away");
  fs::create_symlink(outside / "data.txt", c_ / "data.lnk");
  struct Case {
    const char* what;
    std::function<uint16_t(host::DosKernel&)> call;
  };
  const Case cases[] = {
      {"create", [](auto& k) { return k.fopen("C:\\AWAY\\NEW.TXT", "wb") ? 0 : k.last_error(); }},
      {"overwrite", [](auto& k) { return k.fopen("C:\\AWAY\\DATA.TXT", "wb") ? 0 : k.last_error(); }},
      {"append through a file link", [](auto& k) { return k.fopen("C:\\DATA.LNK", "ab") ? 0 : k.last_error(); }},
      {"delete", [](auto& k) { return k.delete_file("C:\\AWAY\\DATA.TXT"); }},
      {"rename", [](auto& k) { return k.rename("C:\\AWAY\\DATA.TXT", "C:\\AWAY\\GONE.TXT"); }},
      {"move in", [](auto& k) {
         fs::create_directories(k.host_path("C:\\", nullptr).value() + "/mine");
         return k.rename("C:\\MINE", "C:\\AWAY\\MINE");
       }},
      {"mkdir", [](auto& k) { return k.make_directory("C:\\AWAY\\NEW"); }},
  };
  // Access denied without a critical error sets this apart from a read-only area: the place does
  // not belong to the map at all, so no handler is asked to retry or ignore.
  for (const Case& c : cases) EXPECT_EQ(c.call(kernel()), DOSERR_ACCESS_DENIED) << c.what;
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(read_stream("C:\\AWAY\\DATA.TXT", "rb"), "theirs") << "reads follow links";
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
  EXPECT_EQ(read(outside / "data.txt"), "theirs");
  EXPECT_EQ(kernel().delete_file("C:\\DATA.LNK"), 0) << "the link itself is the drive's";
  EXPECT_TRUE(fs::exists(outside / "data.txt"));
}

// DOS positions are signed 32-bit numbers, so 0x7FFFFFFF is the largest size that can be told. The
// 5 GiB file matters because its size cut to 32 bits is 0x40000000, which looks like a valid 1
// GiB, so the check must use the full size.
TEST_F(DosKernelTest, SeekToTheEndGivesSizesOnlyWhereDosPositionsHoldThem) {
  struct Case {
    const char* name;
    uint64_t size;
    long expected;
  };
  const Case cases[] = {
      {"small.bin", 12345, 12345},
      {"empty.bin", 0, 0},
      {"justfit.bin", 0x7FFFFFFFull, 0x7FFFFFFF},
      {"twogig.bin", 0x80000000ull, -1},
      {"fivegig.bin", 5ull << 30, -1},
  };
  for (const Case& c : cases) {
    fs::path p = c_ / c.name;
    std::ofstream(p).close();
    fs::resize_file(p, c.size);  // sparse: nothing is written
  }
  for (const Case& c : cases) {
    const std::string dos = std::string("C:\\") + c.name;
    DosFile* f = kernel().fopen(dos.c_str(), "rb");
    ASSERT_NE(f, nullptr) << c.name;
    const int seek = kernel().fseek(f, 0, 2);
    EXPECT_EQ(seek == 0 ? kernel().ftell(f) : -1L, c.expected) << c.name;
    if (seek != 0) {
      // The position has to stay at 0 after the refused seek, so a caller that ignores the result
      // does not go on from a wrong place.
      EXPECT_EQ(kernel().ftell(f), 0) << c.name << ": a failed seek leaves the position";
    }
    kernel().fclose(f);
  }
}

// The platform functions on a whole machine: the shell's view.
class DosPlatformTest : public MachineTest {};

// The interrupt handler is a plain function and cannot capture anything, so what it saw goes into
// globals that the test reads afterwards.
uint16_t g_seen_ax, g_seen_di;
void failing_handler(InterruptFrame& frame) {
  g_seen_ax = frame.ax;
  g_seen_di = frame.di;
  // The answer goes back in AL, where 3 means fail, so the interrupted call ends with its error.
  frame.set_al(3);
}

TEST_F(DosPlatformTest, ShortcutsAreFoundAndReadThroughTheShellsCalls) {
  write_file("DESKTOP/editor.lnk", "EDIT;Editor;10;20;0;");
  write_file("DESKTOP/Games.LNK", "X;Games;1;2;0;");
  write_file("DESKTOP/notes.txt", "");
  FindRecord record{};
  dos_set_dta(&record);
  std::vector<std::string> names;
  for (uint16_t e = dos_find_first("DESKTOP\\*.lnk", 0); e == 0; e = dos_find_next()) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"EDITOR.LNK", "GAMES.LNK"}));

  DosFile* f = dos_fopen("DESKTOP\\EDITOR.LNK", "r");
  ASSERT_NE(f, nullptr);
  char text[64];
  ASSERT_NE(dos_fgets(text, sizeof text, f), nullptr);
  EXPECT_STREQ(text, "EDIT;Editor;10;20;0;");
  dos_fclose(f);

  f = dos_fopen("DESKTOP\\EDITOR.LNK", "w");
  // The result counts the eight characters of EDIT;-5 and its newline before the carriage return
  // is added, so nine bytes reach the file. The host file keeps its name editor.lnk although it
  // was opened in capitals.
  EXPECT_EQ(dos_fprintf(f, "%s;%i\n", "EDIT", -5), 8);
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(read_file("DESKTOP/editor.lnk"), "EDIT;-5\r\n");
}

TEST_F(DosPlatformTest, CriticalErrorsReachTheInstalledHandler) {
  dos_set_vector(0x24, failing_handler);
  EXPECT_EQ(dos_get_drive(), 2);
  DiskFree f = dos_disk_free(1);  // A: has no disk
  EXPECT_EQ(f.ax, 0xFFFF);
  // AH is 4, reading in the root directory area, and AL is 0 for A:, while dos_disk_free was given
  // 1 for the same drive. DI holds 2, drive not ready.
  EXPECT_EQ(g_seen_ax, 0x0400);
  EXPECT_EQ(g_seen_di, 2);
}

}  // namespace
