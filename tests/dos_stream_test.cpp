// Read-only streams keep their own buffer: positions, seeks inside and
// outside it, text mode over its edges and binary reads across refills
// must give what the file holds. Streams that write keep one too: bytes
// land in order across its edges, around seeks and reads of the same
// stream, in append mode at the end, and a write the disk refuses shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/dos/kernel.h"
#include "support/file_size_limit.h"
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
  std::string file(const char* name) const {
    std::ifstream in(tmp_.path() / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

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

// 150 000 bytes through fputc and fwrite cross the write buffer twice; a
// seek back into what was written, a write there, reads of the same stream
// and a seek to the end must all see one file.
TEST_F(DosStreamTest, WrittenBytesLandInOrderAroundSeeksAndReadsOfTheSameStream) {
  std::string want;
  for (int i = 0; i < 150000; ++i) want += static_cast<char>('a' + (i * 11 + i / 4093) % 26);
  DosFile* f = kernel_->fopen("C:\\OUT.BIN", "w+b");
  ASSERT_NE(f, nullptr);
  for (size_t i = 0; i < 100000; ++i) ASSERT_EQ(kernel_->fputc(want[i], f), static_cast<unsigned char>(want[i]));
  EXPECT_EQ(kernel_->fwrite(want.data() + 100000, 1, 50000, f), 50000u);
  EXPECT_EQ(kernel_->ftell(f), 150000);
  ASSERT_EQ(kernel_->fseek(f, 70000, 0), 0);
  EXPECT_EQ(kernel_->fwrite("XYZ", 1, 3, f), 3u);
  want.replace(70000, 3, "XYZ");
  EXPECT_EQ(kernel_->ftell(f), 70003);
  EXPECT_EQ(kernel_->fgetc(f), static_cast<unsigned char>(want[70003]));  // read after write, no seek
  EXPECT_EQ(kernel_->fputc('!', f), '!');  // and write after read
  want[70004] = '!';
  ASSERT_EQ(kernel_->fseek(f, -1, 2), 0);
  EXPECT_EQ(kernel_->ftell(f), 149999);
  EXPECT_EQ(kernel_->fgetc(f), static_cast<unsigned char>(want.back()));
  EXPECT_EQ(kernel_->fgetc(f), DOS_EOF);
  kernel_->rewind(f);
  std::string back(want.size(), '\0');
  EXPECT_EQ(kernel_->fread(back.data(), 1, back.size(), f), want.size());
  EXPECT_EQ(back, want);
  EXPECT_EQ(kernel_->fclose(f), 0);
  EXPECT_EQ(file("OUT.BIN"), want);

  // Text mode: every LF becomes CR LF, the pair split by the buffer's edge
  // too (65 535 bytes, then the CR at the last place and the LF in the next).
  f = kernel_->fopen("C:\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  const std::string text = std::string(65535, 'x') + "\n" + "y\n";
  for (char c : text) ASSERT_NE(kernel_->fputc(c, f), DOS_EOF);
  EXPECT_EQ(kernel_->ftell(f), 65540);
  EXPECT_EQ(kernel_->fclose(f), 0);
  EXPECT_EQ(file("OUT.TXT"), std::string(65535, 'x') + "\r\ny\r\n");
}

TEST_F(DosStreamTest, AppendingStreamsStartAndWriteAtTheEnd) {
  DosFile* f = kernel_->fopen("C:\\DATA.BIN", "ab");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kernel_->ftell(f), 40000);
  EXPECT_EQ(kernel_->fputc('!', f), '!');
  EXPECT_EQ(kernel_->ftell(f), 40001);
  kernel_->fclose(f);
  f = kernel_->fopen("C:\\DATA.BIN", "a+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(kernel_->fseek(f, 5, 0), 0);
  EXPECT_EQ(kernel_->fgetc(f), byte_at(5));
  EXPECT_EQ(kernel_->fputc('?', f), '?');  // read anywhere, write at the end
  EXPECT_EQ(kernel_->ftell(f), 40002);
  kernel_->fclose(f);
  EXPECT_EQ(file("DATA.BIN"), content_ + "!?");
}

// A copy reads one stream and writes another a byte at a time, with a third
// one in between now and then; a stream closed in the middle is not one of
// ours any more, in either direction.
TEST_F(DosStreamTest, InterleavedStreamsEachKeepTheirOwnBytes) {
  std::ofstream(tmp_.path() / "SMALL.TXT", std::ios::binary) << "small";
  DosFile* in = kernel_->fopen("C:\\DATA.BIN", "rb");
  DosFile* out = kernel_->fopen("C:\\COPY.BIN", "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  std::string side;
  for (int i = 0, c; (c = kernel_->fgetc(in)) != DOS_EOF; ++i) {
    ASSERT_EQ(kernel_->fputc(c, out), c);
    if (i % 9000 == 0) {
      DosFile* other = kernel_->fopen("C:\\SMALL.TXT", "r");
      ASSERT_NE(other, nullptr);
      side += static_cast<char>(kernel_->fgetc(other));
      kernel_->fclose(other);
    }
  }
  EXPECT_EQ(side, "sssss");
  EXPECT_EQ(kernel_->fclose(in), 0);
  EXPECT_EQ(kernel_->fclose(out), 0);
  EXPECT_EQ(file("COPY.BIN"), content_);
  EXPECT_EQ(kernel_->fgetc(in), DOS_EOF);
  EXPECT_EQ(kernel_->last_error(), DOSERR_INVALID_HANDLE);
  EXPECT_EQ(kernel_->fputc('x', out), DOS_EOF);
  EXPECT_EQ(kernel_->last_error(), DOSERR_INVALID_HANDLE);
}

// A file-size limit stands in for a full disk: the byte whose turn finds
// the buffer full reports the failure, the flag keeps it, and the close
// leaves no half file.
TEST_F(DosStreamTest, AWriteTheDiskRefusesEndsTheByteLoop) {
  std::optional<FileSizeLimit> full_disk(std::in_place, 1000);
  DosFile* f = kernel_->fopen("C:\\FULL.BIN", "wb");
  ASSERT_NE(f, nullptr);
  int written = 0;
  while (written < 200000 && kernel_->fputc('x', f) != DOS_EOF) ++written;
  EXPECT_EQ(written, 65536) << "the first buffer is taken, the first write of it fails";
  EXPECT_TRUE(kernel_->ferror(f));
  EXPECT_EQ(kernel_->fflags(f) & DOSFILE_ERROR, DOSFILE_ERROR);
  EXPECT_EQ(kernel_->fclose(f), DOS_EOF);
  full_disk.reset();
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "FULL.BIN"));
}

// The shell's byte calls read and write a stream's buffer without a call
// into the kernel while they may; every other call that moves the stream
// must leave them nothing they may not pass: a seek back over a CR, a
// short refill, a turn from reading to writing, a close.
class DosStreamCallsTest : public MachineTest {};

TEST_F(DosStreamCallsTest, ByteCallsPassOnlyWhatTheStreamWouldAfterOtherCallsMoveIt) {
  write_file("T.TXT", "ab\r\ncd\r\n\r\nef\x1Agh");
  DosFile* f = dos_fopen("T.TXT", "r");
  ASSERT_NE(f, nullptr);
  auto rest = [](DosFile* s) {
    std::string out;
    for (int c; (c = dos_fgetc(s)) != DOS_EOF;) out += static_cast<char>(c);
    return out;
  };
  for (char want : std::string("ab\nc")) EXPECT_EQ(dos_fgetc(f), want);
  ASSERT_EQ(dos_fseek(f, 0, 0), 0);  // back over the first CR
  EXPECT_EQ(rest(f), "ab\ncd\n\nef");
  EXPECT_EQ(dos_ftell(f), 12);  // on the Ctrl-Z
  ASSERT_EQ(dos_fseek(f, 1, 0), 0);
  char line[8];
  ASSERT_NE(dos_fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "b\n");
  EXPECT_EQ(dos_fgetc(f), 'c');
  dos_fclose(f);

  // Binary: a read that ends in a short last buffer.
  std::string data;
  for (int i = 0; i < 16384 + 100; ++i) data += static_cast<char>(i * 13 % 251);
  write_file("D.BIN", data);
  f = dos_fopen("D.BIN", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fgetc(f), static_cast<unsigned char>(data[0]));
  std::string middle(16384 + 49, '\0');
  ASSERT_EQ(dos_fread(middle.data(), 1, middle.size(), f), middle.size());
  EXPECT_EQ(rest(f), data.substr(16384 + 50));
  EXPECT_EQ(dos_feof(f), 1);

  // Reading, then writing and reading again in the same stream; a byte
  // call on a closed stream is refused in either direction.
  dos_fclose(f);
  f = dos_fopen("D.BIN", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fgetc(f), static_cast<unsigned char>(data[0]));
  EXPECT_EQ(dos_fputc('X', f), 'X');
  EXPECT_EQ(dos_fgetc(f), static_cast<unsigned char>(data[2]));
  EXPECT_EQ(dos_fputc('Y', f), 'Y');
  EXPECT_EQ(dos_fputc('Z', f), 'Z');
  EXPECT_EQ(dos_fseek(f, 0, 0), 0);
  EXPECT_EQ(dos_fgetc(f), static_cast<unsigned char>(data[0]));
  EXPECT_EQ(dos_fclose(f), 0);
  data.replace(1, 1, "X");
  data.replace(3, 2, "YZ");
  EXPECT_EQ(read_file("D.BIN"), data);
  EXPECT_EQ(dos_fgetc(f), DOS_EOF);
  EXPECT_EQ(dos_fputc('x', f), DOS_EOF);
  EXPECT_EQ(dos_fgetc(nullptr), DOS_EOF);
  EXPECT_EQ(dos_fputc('x', nullptr), DOS_EOF);
}

}  // namespace
