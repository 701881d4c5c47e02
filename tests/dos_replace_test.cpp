// Files written anew ("w", "wb", "w+") are replaced whole or not at all: the
// old file keeps its content until a close without error, a write error
// leaves it as it was, and a process killed mid-write leaves it whole and a
// scratch file that the next start removes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos/kernel.h"
#include "host/dos/scratch.h"
#include "support/file_size_limit.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

class DosReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.drives.push_back({'C', tmp_.path().string()});
    options_.host_cwd = tmp_.path().string();
    kernel_ = make_kernel();
  }
  std::unique_ptr<host::DosKernel> make_kernel() {
    return std::make_unique<host::DosKernel>(options_, [](uint16_t, uint16_t) { return uint8_t{3}; });
  }
  fs::path path(const std::string& name) const { return tmp_.path() / name; }
  void write(const std::string& name, const std::string& content) {
    fs::create_directories(path(name).parent_path());
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The scratch files in a directory of the drive.
  std::vector<std::string> scratch_in(const std::string& dir) const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(path(dir)))
      if (host::is_scratch_name(e.path().filename().string())) found.push_back(e.path().filename().string());
    return found;
  }
  std::vector<std::string> listed(const char* pattern) {
    std::vector<std::string> names;
    FindRecord record{};
    kernel_->set_dta(&record);
    for (uint16_t e = kernel_->find_first(pattern, 0x10); e == 0; e = kernel_->find_next())
      names.push_back(record.name);
    return names;
  }

  testing_support::TempDir tmp_;
  host::Options options_;
  std::unique_ptr<host::DosKernel> kernel_;
};

TEST_F(DosReplaceTest, TheOldFileStaysUntilAGoodCloseAndOtherHardLinksKeepIt) {
  write("D/OLD.TXT", "old");
  fs::permissions(path("D/OLD.TXT"), fs::perms(0640));
  fs::create_hard_link(path("D/OLD.TXT"), path("D/OTHER.TXT"));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path("D/OLD.TXT").c_str(), 4321, 4321), 0);
  }

  DosFile* f = kernel_->fopen("C:\\D\\OLD.TXT", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kernel_->fputs("new content", f), 0);
  ASSERT_EQ(kernel_->ferror(f), 0);
  EXPECT_EQ(read("D/OLD.TXT"), "old") << "nothing replaced before the close";
  EXPECT_EQ(scratch_in("D").size(), 1u);
  EXPECT_EQ(listed("C:\\D\\*.*"), (std::vector<std::string>{".", "..", "OLD.TXT", "OTHER.TXT"}))
      << "the scratch file is hidden";
  ASSERT_EQ(kernel_->fclose(f), 0);

  EXPECT_EQ(read("D/OLD.TXT"), "new content");
  EXPECT_EQ(read("D/OTHER.TXT"), "old");
  struct stat st {};
  ASSERT_EQ(::stat(path("D/OLD.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode bits are kept";
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u) << "and the owner, where we may give it";
  }
  EXPECT_TRUE(scratch_in("D").empty());
}

TEST_F(DosReplaceTest, NewFilesLinksAndReadingBackAreWrittenTheSameWay) {
  write("D/TARGET.TXT", "the link's target");
  fs::create_symlink("TARGET.TXT", path("D/LINK.TXT"));
  // A link is replaced by the new file, as XCOPY replaces one; what it
  // pointed to keeps its content.
  DosFile* f = kernel_->fopen("C:\\D\\LINK.TXT", "w");
  ASSERT_NE(f, nullptr);
  kernel_->fputs("via the link\n", f);
  ASSERT_EQ(kernel_->fclose(f), 0);
  EXPECT_FALSE(fs::is_symlink(path("D/LINK.TXT")));
  EXPECT_EQ(read("D/LINK.TXT"), "via the link\r\n");
  EXPECT_EQ(read("D/TARGET.TXT"), "the link's target");

  // A new file appears at the close.
  f = kernel_->fopen("C:\\D\\NEW.TXT", "w+b");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(fs::exists(path("D/NEW.TXT")));
  kernel_->fputs("abc", f);
  kernel_->rewind(f);
  EXPECT_EQ(kernel_->fgetc(f), 'a') << "w+ reads back what it wrote";
  ASSERT_EQ(kernel_->fclose(f), 0);
  EXPECT_EQ(read("D/NEW.TXT"), "abc");
  EXPECT_TRUE(scratch_in("D").empty());
}

TEST_F(DosReplaceTest, AWriteErrorKeepsTheOldFileAndDropsTheScratch) {
  write("D/OLD.TXT", "old");
  // 3000 bytes fail when the last buffer is written at the close, 100000
  // in the middle of the writing.
  for (size_t size : {size_t{3000}, size_t{100000}}) {
    SCOPED_TRACE(size);
    FileSizeLimit limit(1000);
    DosFile* f = kernel_->fopen("C:\\D\\OLD.TXT", "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(size, 'n');
    kernel_->fwrite(bytes.data(), 1, bytes.size(), f);
    EXPECT_EQ(kernel_->fclose(f), DOS_EOF);
    EXPECT_EQ(read("D/OLD.TXT"), "old");
    EXPECT_TRUE(scratch_in("D").empty());
  }
  DosFile* f = kernel_->fopen("C:\\D\\GONE.TXT", "wb");
  ASSERT_NE(f, nullptr);
  {
    FileSizeLimit limit(10);
    kernel_->fputs("more than ten bytes", f);
    EXPECT_EQ(kernel_->fclose(f), DOS_EOF);
  }
  EXPECT_FALSE(fs::exists(path("D/GONE.TXT"))) << "a new file that failed is not there at all";
}

// The save of a moved shortcut, cut short by a kill: the process that writes
// is killed after the open and half the writing.
TEST_F(DosReplaceTest, AKilledSaveKeepsTheOldFileAndTheNextStartRemovesItsScratch) {
  const std::string old = "EDIT.EXE;Editor;20;90;0;ICONS\\EDITOR.ICO";
  write("DESKTOP/EDITOR.LNK", old);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);  // holds none of the test's pipes
    ::dup2(null, 1);
    ::dup2(null, 2);
    auto kernel = make_kernel();
    DosFile* f = kernel->fopen("C:\\DESKTOP\\EDITOR.LNK", "w");
    if (f) {
      kernel->fputs("EDIT.EXE;Ed", f);
      kernel->fflags(f);  // the half that was written is on its way to the disk
    }
    const char byte = f ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  // The writer ends with the test, however the test ends.
  class Writer {
   public:
    explicit Writer(pid_t pid) : pid_(pid) {}
    ~Writer() { kill(); }
    void kill() {
      if (pid_ <= 0) return;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }

   private:
    pid_t pid_;
  } writer(child);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, 'y');
  ASSERT_EQ(scratch_in("DESKTOP").size(), 1u);
  make_kernel();  // a start while the writer lives leaves its scratch file alone
  EXPECT_EQ(scratch_in("DESKTOP").size(), 1u);
  writer.kill();

  EXPECT_EQ(read("DESKTOP/EDITOR.LNK"), old);
  make_kernel();  // the next start
  EXPECT_TRUE(scratch_in("DESKTOP").empty());
  EXPECT_EQ(read("DESKTOP/EDITOR.LNK"), old);
  EXPECT_TRUE(fs::is_empty(host::ScratchFiles::journal_directory())) << "and its journal";
}

TEST(ScratchNames, OnlyTheScratchFormIsEverRemoved) {
  for (const char* name : {".orvandel-save-12-0", ".orvandel-save-1-99"}) EXPECT_TRUE(host::is_scratch_name(name));
  for (const char* name : {"orvandel-save-12-0", ".orvandel-save-12", ".orvandel-save--1", ".orvandel-save-1-x",
                           ".orvandel-save-1-2/..", "notes.txt"})
    EXPECT_FALSE(host::is_scratch_name(name)) << name;
}

}  // namespace
