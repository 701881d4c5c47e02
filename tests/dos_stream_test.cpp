// Read-only streams keep their own buffer: positions, seeks inside and
// outside it, text mode over its edges and binary reads across refills
// must give what the file holds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/dos/kernel.h"
#include "support/machine_fixture.h"

namespace {

class DosStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Options options;
    options.drives.push_back({'C', tmp_.path().string()});
    options.host_cwd = tmp_.path().string();
    kernel_ = std::make_unique<host::DosKernel>(options, [](uint16_t, uint16_t) { return uint8_t{3}; });
    // 40 000 bytes, longer than two buffers: every byte tells its offset.
    for (int i = 0; i < 40000; ++i) content_ += static_cast<char>('A' + (i * 7 + i / 251) % 26);
    std::ofstream(tmp_.path() / "DATA.BIN", std::ios::binary) << content_;
  }
  int byte_at(long offset) const { return static_cast<unsigned char>(content_[size_t(offset)]); }

  testing_support::TempDir tmp_;
  std::unique_ptr<host::DosKernel> kernel_;
  std::string content_;
};

TEST_F(DosStreamTest, SeeksAndReadsGiveTheFilesBytesWhereverTheBufferIs) {
  DosFile* f = kernel_->fopen("C:\\DATA.BIN", "rb");
  ASSERT_NE(f, nullptr);
  struct Step {
    long offset;
    int whence;
    long position;  // where the stream then stands
  };
  const Step steps[] = {
      {0, 0, 0},       {10, 1, 11},        {20000, 0, 20000}, {-19990, 1, 11},
      {-1, 2, 39999},  {16383, 0, 16383},  {16384, 0, 16384}, {5, 0, 5},
      {-40000, 2, 0},  {39999, 0, 39999},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.position);
    ASSERT_EQ(kernel_->fseek(f, s.offset, s.whence), 0);
    EXPECT_EQ(kernel_->ftell(f), s.position);
    EXPECT_EQ(kernel_->fgetc(f), byte_at(s.position));
    EXPECT_EQ(kernel_->ftell(f), s.position + 1);
  }
  // At the end: end of file, and a seek back clears it.
  EXPECT_EQ(kernel_->fgetc(f), DOS_EOF);
  EXPECT_EQ(kernel_->feof(f), 1);
  EXPECT_EQ(kernel_->ftell(f), 40000);
  EXPECT_EQ(kernel_->fseek(f, -1, 1), 0);
  EXPECT_EQ(kernel_->feof(f), 0);
  EXPECT_EQ(kernel_->fgetc(f), byte_at(39999));
  EXPECT_EQ(kernel_->fseek(f, -1, 0), -1);
  // Binary reads across refills, then a rewind.
  std::string all(40000, '\0');
  kernel_->rewind(f);
  EXPECT_EQ(kernel_->fgetc(f), byte_at(0));
  EXPECT_EQ(kernel_->fread(all.data() + 1, 1, 39999, f), 39999u);
  EXPECT_EQ(all.substr(1), content_.substr(1));
  EXPECT_EQ(kernel_->fread(all.data(), 1, 1, f), 0u);
  EXPECT_EQ(kernel_->feof(f), 1);
  EXPECT_EQ(kernel_->fclose(f), 0);
  EXPECT_EQ(kernel_->fgetc(f), DOS_EOF);  // closed: not one of ours any more
  EXPECT_EQ(kernel_->last_error(), DOSERR_INVALID_HANDLE);
}

TEST_F(DosStreamTest, TextModeDropsCrAcrossTheBufferEdgeAndStaysOnCtrlZ) {
  std::string text(16383, 'x');
  text += "\r\nend\x1Amore";
  std::ofstream(tmp_.path() / "T.TXT", std::ios::binary) << text;
  DosFile* f = kernel_->fopen("C:\\T.TXT", "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kernel_->fseek(f, 16382, 0), 0);
  std::string read;
  for (int c; (c = kernel_->fgetc(f)) != DOS_EOF;) read += static_cast<char>(c);
  EXPECT_EQ(read, "x\nend");
  EXPECT_EQ(kernel_->ftell(f), 16383 + 5);  // on the Ctrl-Z
  EXPECT_EQ(kernel_->fgetc(f), DOS_EOF);
  kernel_->fclose(f);
}

}  // namespace
