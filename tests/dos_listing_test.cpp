// Find first / find next share one listing per directory: re-used while the
// directory and the machine leave it alone, read again as soon as either
// may have changed it, while 43h keeps asking the host.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/dos/kernel.h"
#include "host/dos/names.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Found {
  std::string name;
  uint32_t size;
  uint8_t attributes;
  bool operator==(const Found& o) const {
    return name == o.name && size == o.size && attributes == o.attributes;
  }
};

class DosListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = tmp_.path() / "c";
    fs::create_directories(c_ / "DIR");
    write("DIR/A.TXT", "abc");
    write("DIR/B.TXT", "");
    host::Options options;
    options.drives.push_back({'C', c_.string()});
    options.host_cwd = c_.string();
    kernel_ = std::make_unique<host::DosKernel>(options, [](uint16_t, uint16_t) { return uint8_t{3}; });
    kernel_->set_dta(&record_);
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(c_ / name, std::ios::binary) << content;
  }
  std::vector<Found> find(const char* pattern = "C:\\DIR\\*.*") {
    std::vector<Found> out;
    for (uint16_t e = kernel_->find_first(pattern, ATTR_DIRECTORY); e == 0; e = kernel_->find_next())
      out.push_back({record_.name, record_.size, record_.attributes});
    return out;
  }
  // Directory times that the timestamp tick no longer blurs.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

  testing_support::TempDir tmp_;
  fs::path c_;
  std::unique_ptr<host::DosKernel> kernel_;
  FindRecord record_{};
};

TEST_F(DosListingTest, ASettledListingIsReusedUntilTheDirectoryOrTheMachineChangesIt) {
  const uint8_t file = ATTR_ARCHIVE, dir = ATTR_DIRECTORY;
  settle();
  const std::vector<Found> first{{".", 0, dir}, {"..", 0, dir}, {"A.TXT", 3, file}, {"B.TXT", 0, file}};
  ASSERT_EQ(find(), first);
  // A size changed behind the directory's back is not asked again, but 43h
  // and an open still ask the host.
  write("DIR/A.TXT", "abcdef");
  ::chmod((c_ / "DIR/B.TXT").c_str(), 0444);
  EXPECT_EQ(find(), first);
  uint16_t attributes = 0;
  if (::geteuid() != 0) {
    ASSERT_EQ(kernel_->get_attributes("C:\\DIR\\B.TXT", &attributes), 0);
    EXPECT_EQ(attributes, file | ATTR_READ_ONLY);
  }
  // A file the machine writes: the listing is read again.
  DosFile* f = kernel_->fopen("C:\\DIR\\A.TXT", "ab");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kernel_->fputc('g', f), 'g');
  kernel_->fclose(f);
  std::vector<Found> now = find();
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[2], (Found{"A.TXT", 7, file}));
  // A stream still open: what it wrote counts once it reaches the file (a
  // full buffer, or a flag asked for), not before.
  f = kernel_->fopen("C:\\DIR\\A.TXT", "ab");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 70000; ++i) ASSERT_EQ(kernel_->fputc('x', f), 'x');
  EXPECT_EQ(find()[2], (Found{"A.TXT", 7 + 65536, file}));
  EXPECT_FALSE(kernel_->ferror(f));
  EXPECT_EQ(find()[2], (Found{"A.TXT", 7 + 70000, file}));
  kernel_->fclose(f);
  // A program that ran may have written anything.
  write("DIR/A.TXT", "");
  kernel_->note_outside_writes();
  EXPECT_EQ(find()[2], (Found{"A.TXT", 0, file}));
  // An entry made from outside moves the directory's times: seen at once.
  write("DIR/C.TXT", "12");
  now = find();
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(now[4], (Found{"C.TXT", 2, file}));
}

// A directory changed a moment ago may change again within the same tick of
// its times, so its listing is read again for every search.
TEST_F(DosListingTest, AFreshlyChangedDirectoryIsReadForEverySearch) {
  ASSERT_EQ(find("C:\\DIR\\A.TXT")[0], (Found{"A.TXT", 3, ATTR_ARCHIVE}));
  write("DIR/A.TXT", "abcdef");
  EXPECT_EQ(find("C:\\DIR\\A.TXT")[0], (Found{"A.TXT", 6, ATTR_ARCHIVE}));
}

// A large directory is asked about in parts at once; every entry must still
// come with its own figures, in name order.
TEST_F(DosListingTest, ALargeDirectoryListsEveryEntryWithItsOwnSize) {
  fs::create_directories(c_ / "BIG");
  constexpr int kFiles = 5000;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BIG/F%05d.TXT", i);
    write(name, std::string(static_cast<size_t>(i % 13), 'x'));
  }
  const std::vector<Found> all = find("C:\\BIG\\*.TXT");
  ASSERT_EQ(all.size(), size_t{kFiles});
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    ASSERT_EQ(all[size_t(i)], (Found{name, uint32_t(i % 13), ATTR_ARCHIVE})) << i;
  }
}

// A large directory's entries are asked about in threads while their names
// are made, in the order the host read them: each alias must still come
// with the figures of the file it opens, whatever the orders of the host,
// of the reading and of the DOS names.
TEST_F(DosListingTest, ALargeDirectoryOfLongNamesListsEachAliasWithItsOwnFile) {
  fs::create_directories(c_ / "LONG");
  constexpr int kFiles = 5000;
  for (int i = 0; i < kFiles; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, i % 3 ? "LONG/Trip photo %04d.jpeg" : "LONG/trip Photo %04d.JPEG", i);
    write(name, std::string(static_cast<size_t>(i % 97), 'x'));
  }
  const std::vector<Found> all = find("C:\\LONG\\*.JPE");
  ASSERT_EQ(all.size(), size_t{kFiles});
  for (const Found& f : all) {
    DosFile* file = kernel_->fopen(("C:\\LONG\\" + f.name).c_str(), "rb");
    ASSERT_NE(file, nullptr) << f.name;
    ASSERT_EQ(kernel_->fseek(file, 0, SEEK_END), 0);
    EXPECT_EQ(kernel_->ftell(file), long(f.size)) << f.name;
    kernel_->fclose(file);
  }
}

// The work beside the naming of a table read anew sees every host name
// once, with the open directory: each entry's read place finds its own
// host name there, and the work has ended when the table is handed out. An
// entry removed after the reading is still in the table, and the host no
// longer has it when asked.
TEST_F(DosListingTest, WorkBesideTheNamingFindsEachEntryAtItsReadPlace) {
  for (const char* name : {"DIR/Long name one.txt", "DIR/long NAME two.txt", "DIR/c.txt", "DIR/gone.txt"})
    write(name, "");
  fs::create_directories(c_ / "DIR" / "Sub dir");
  struct Recorder final : host::BesideNaming {
    fs::path removed;
    std::vector<std::string> names;
    std::vector<bool> there;
    int begun = 0, ended = 0;
    void begin(int dir, const std::vector<const char*>& read) override {
      ++begun;
      fs::remove(removed);
      for (const char* name : read) {
        struct stat st;
        names.push_back(name);
        there.push_back(::fstatat(dir, name, &st, 0) == 0);
      }
    }
    void end() override { ++ended; }
  } recorder;
  recorder.removed = c_ / "DIR" / "gone.txt";
  host::NameCache cache;
  auto table = cache.table((c_ / "DIR").string(), &recorder);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(recorder.begun, 1);
  EXPECT_EQ(recorder.ended, 1);
  ASSERT_EQ(table->entries.size(), recorder.names.size());
  std::vector<bool> seen(recorder.names.size());
  for (const host::NamedEntry& e : table->entries) {
    ASSERT_LT(e.read_index, recorder.names.size());
    EXPECT_FALSE(seen[e.read_index]) << e.host_name;
    seen[e.read_index] = true;
    EXPECT_EQ(recorder.names[e.read_index], e.host_name);
    EXPECT_EQ(recorder.there[e.read_index], e.host_name != "gone.txt") << e.host_name;
  }
}

// Searches left unfinished hold only their place in the shared listing; the
// newest ones go on where they stood.
TEST_F(DosListingTest, AbandonedSearchesLeaveTheNewestOnesWorking) {
  std::vector<FindRecord> records(200);
  for (FindRecord& r : records) {
    kernel_->set_dta(&r);
    ASSERT_EQ(kernel_->find_first("C:\\DIR\\*.TXT", 0), 0);
    EXPECT_STREQ(r.name, "A.TXT");
  }
  for (size_t i = records.size() - 64; i < records.size(); ++i) {
    kernel_->set_dta(&records[i]);
    ASSERT_EQ(kernel_->find_next(), 0);
    EXPECT_STREQ(records[i].name, "B.TXT");
    EXPECT_EQ(kernel_->find_next(), DOSERR_NO_MORE_FILES);
  }
  kernel_->set_dta(&records[0]);  // the oldest were let go
  EXPECT_EQ(kernel_->find_next(), DOSERR_NO_MORE_FILES);
}

}  // namespace
