// The information windows: the size rule at its boundaries, file sizes read
// through binary streams, the drive query and its drive numbers, and the
// labels, titles and attribute lines of both windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/window.h"
#include "fileman/fileinfo.h"
#include "platform/dos.h"
#include "support/desktop_fixture.h"
#include "ui/msgbox.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

// Fixture shared by both window groups. Interrupt handlers are installed on top of the desktop
// set-up, and labels() turns a window into plain values, so a test can compare its whole layout in
// one expectation.
class FileInfoTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    install_interrupt_handlers();
  }
  struct Label {
    int x, y;
    std::string text;
    bool operator==(const Label&) const = default;
  };
  // Reads the widgets in window order, so comparing the result also checks their order and number.
  // The kind and colour checks don't stop the loop: a wrong widget is reported and its text is
  // still collected.
  static std::vector<Label> labels(const Window* w) {
    std::vector<Label> out;
    for (uint16_t i = 0; i < w->widget_count; ++i) {
      const Widget* g = w->widgets[i];
      EXPECT_EQ(g->kind, WK_LABEL);
      EXPECT_EQ(g->colour, settings.text_colour);
      out.push_back({g->x, g->y, g->text});
    }
    return out;
  }
};

struct SizeCase {
  uint64_t count;
  const char* text;
};

TEST(FormatSize, BytesKilobytesAndMegabytesWithStrictLimitsAndNoRounding) {
  // Each limit still belongs to the smaller unit: 10240 stays in bytes and 10241 becomes 10
  // kilobytes. Division truncates, so 20000 / 1024 = 19.5 shows as 19. The last row widens its
  // first factor because the product, about 2.7e11, doesn't fit in 32 bits.
  const SizeCase cases[] = {
      {0, "0 bytes"},
      {512, "512 bytes"},
      {10240, "10240 bytes"},
      {10241, "10 kilobytes"},
      {20000, "19 kilobytes"},
      {716800, "700 kilobytes"},  // 700 clusters of 2 sectors of 512 bytes
      {10485760, "10240 kilobytes"},
      {10485761, "10 megabytes"},
      {12000000, "11 megabytes"},
      {uint64_t{65535} * 64 * 65535, "262136 megabytes"},
  };
  for (const SizeCase& c : cases) EXPECT_STREQ(format_size(c.count), c.text) << c.count;
}

TEST_F(FileInfoTest, FileSizeCountsEveryByteAndMinusOneWhenItCannotBeOpened) {
  // Five bytes plus 507 make 512. A DOS text-mode stream would fold the CR LF pair and stop at the
  // 0x1A end-of-file mark, giving a smaller count.
  write_file("TEXT.TXT", std::string("a\r\nb\x1a") + std::string(507, 'x'));
  write_file("EMPTY.TXT", "");
  make_dir("SUB");
  EXPECT_EQ(file_size("C:\\TEXT.TXT"), 512);
  // An empty file must give 0, which stays distinct from the -1 for a failed open.
  EXPECT_EQ(file_size("EMPTY.TXT"), 0);
  EXPECT_EQ(file_size("C:\\NONE.TXT"), -1);
  EXPECT_EQ(file_size("C:\\SUB\\"), -1);
}

TEST_F(FileInfoTest, BigFilesAreSizedWithoutReadingAndTooBigOnesHaveNoSize) {
  struct Case {
    const char* name;
    uint64_t size;
    int32_t expected;
    const char* shown;
  };
  // The limit is the largest int32_t. Five gigabytes is the telling case: cut to 32 bits it
  // becomes 0x40000000, a believable positive size, while two and three gigabytes would turn
  // negative.
  const Case cases[] = {
      {"C:\\JUSTFIT.BIN", 0x7FFFFFFFull, 0x7FFFFFFF, "Size: 2047 megabytes"},
      {"C:\\TWOGIG.BIN", 0x80000000ull, -1, "Size: unknown"},
      {"C:\\THREEGIG.BIN", 3ull << 30, -1, "Size: unknown"},
      {"C:\\FIVEGIG.BIN", 5ull << 30, -1, "Size: unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Adding 3 skips "C:\" and leaves the bare file name.
    const fs::path p = host_path(c.name + 3);
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(p).close();
    fs::resize_file(p, c.size);  // sparse: reading it byte by byte would take minutes
    EXPECT_EQ(file_size(c.name), c.expected);
    Window* w = file_info_open("C:\\", c.name + 3, c.name);
    ASSERT_NE(w, nullptr);
    const std::vector<Label> got = labels(w);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[2].text, c.shown);
    window_destroy(w);
    fs::remove(p);
  }
}

TEST_F(FileInfoTest, DiskFreeAsksTheNamedOrCurrentDriveAndNoneForAnUnknownOne) {
  const DiskFree c = dos_disk_free(3);
  ASSERT_NE(c.ax, 0xFFFF);
  // The first two texts name no drive and must give the figures of drive 3, so C has to be the
  // current drive here.
  for (const char* dir : {"\\", "", "C:\\", "C:\\DOS\\"}) {
    SCOPED_TRACE(dir);
    const DiskFreeInfo* d = disk_free(dir);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->total_clusters, c.dx);
    EXPECT_EQ(d->available_clusters, c.bx);
    EXPECT_EQ(d->sectors_per_cluster, c.ax);
    EXPECT_EQ(d->bytes_per_sector, c.cx);
  }
  EXPECT_EQ(disk_free("Q:\\"), nullptr);
}

TEST_F(FileInfoTest, DriveWindowShowsTheFiguresAndSizesOfTheDrive) {
  const DiskFree c = dos_disk_free(0);
  // A writable array is needed because the drive letter is changed in place.
  char dir[] = "c:\\docs\\";
  Window* w = drive_info_open(dir);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(dir, "C:\\docs\\");  // the field's drive letter is made upper case
  EXPECT_STREQ(w->title, "Drive C - Info");
  EXPECT_EQ(w->width, 180);
  EXPECT_EQ(w->height, 150);
  EXPECT_EQ(w->handler, nullptr);
  EXPECT_EQ(w->flags & (WF_MAXIMIZABLE | WF_MINIMIZABLE), WF_MAXIMIZABLE | WF_MINIMIZABLE);
  // Widened before multiplying, since cluster size times cluster count can exceed 32 bits.
  const uint64_t cluster = uint64_t{c.ax} * c.cx;
  const std::string size = format_size(cluster * c.dx), free = format_size(cluster * c.bx);
  const std::vector<Label> want = {
      {10, 10, "Total clusters: " + std::to_string(c.dx)},
      {10, 30, "Available clusters: " + std::to_string(c.bx)},
      {10, 50, "Sectors/cluster: " + std::to_string(c.ax)},
      {10, 70, "Bytes per sector: " + std::to_string(c.cx)},
      {10, 90, "Drive size: " + size},
      {10, 110, "Free space: " + free},
  };
  EXPECT_EQ(labels(w), want);
}

// An unknown drive still gets a titled window, but with no labels and no message box; a known one
// has six.
TEST_F(FileInfoTest, DriveWindowTitlesTheCurrentDriveByItsBackslashAndAnUnknownOneEmpty) {
  char root[] = "\\";
  Window* w = drive_info_open(root);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "Drive \\ - Info");
  EXPECT_EQ(w->widget_count, 6);
  char unknown[] = "q:\\";
  w = drive_info_open(unknown);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "Drive Q - Info");
  EXPECT_EQ(w->widget_count, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileInfoTest, FileWindowShowsNameDirectorySizeAndEachAttributeOnItsOwnLine) {
  write_file("DOCS/BIG.DAT", std::string(20000, 'z'));
  // This replaces the whole permission set, so no write bit is left and "Read only" is expected.
  fs::permissions(host_path("DOCS/BIG.DAT"), fs::perms::owner_read | fs::perms::group_read);
  Window* w = file_info_open("C:\\DOCS\\", "BIG.DAT", "C:\\DOCS\\BIG.DAT");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "BIG.DAT");
  EXPECT_EQ(w->width, 200);
  EXPECT_EQ(w->height, 150);
  EXPECT_EQ(w->handler, nullptr);
  // The first attribute shares the heading's row at y 70, and the next one goes 20 lower.
  const std::vector<Label> want = {
      {10, 10, "File name: BIG.DAT"}, {10, 30, "Directory: C:\\DOCS\\"},
      {10, 50, "Size: 19 kilobytes"}, {10, 70, "Attributes:"},
      {70, 70, "Read only"},          {70, 90, "Archive"},
  };
  EXPECT_EQ(labels(w), want);
}

TEST_F(FileInfoTest, FileWindowOfADirectoryEntryHasNoSizeButItsDirectoryAttribute) {
  make_dir("DOCS/SUB");
  Window* w = file_info_open("C:\\DOCS\\", "SUB\\", "C:\\DOCS\\SUB\\");
  ASSERT_NE(w, nullptr);
  const std::vector<Label> got = labels(w);
  // Index 4 is read below, after name, directory, size and the attributes heading.
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[2].text, "Size: unknown");
  EXPECT_EQ(got[4], (Label{70, 70, "Directory"}));
}

TEST_F(FileInfoTest, WindowsThatCannotBeBuiltLeaveNoWindowAndNoLeak) {
  write_file("A.TXT", "x");
  struct Opener {
    const char* name;
    Window* (*open)();
  };
  // Lambdas without captures convert to plain function pointers, so both openers fit one table
  // despite their different arguments.
  const Opener openers[] = {
      {"drive", [] {
         // Static, so the text drive_info_open may modify outlives the call.
         static char dir[] = "C:\\";
         return drive_info_open(dir);
       }},
      {"file", [] { return file_info_open("C:\\", "A.TXT", "C:\\A.TXT"); }},
  };
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.name);
    expect_clean_open_failures(o.open);
  }
}

}  // namespace
