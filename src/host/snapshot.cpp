/*
 * Writes pictures and text screens to files. Each save function that takes pixels checks that the
 * buffer covers width times height before it opens the file, so a short buffer leaves an existing
 * file untouched. All writing then goes through open_for_writing() and finish(), which share the
 * error reporting; `error` may be null.
 */
#include "host/snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/video/adapter.h"

namespace host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_for_writing(const std::string& path, std::string* error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f && error) *error = "cannot write " + path + ": " + std::strerror(errno);
  return f;
}

// Takes ownership and closes the file, so that errors of buffered writes are seen too. The writers
// therefore need not check each fwrite.
bool finish(File f, const std::string& path, std::string* error) {
  // Released from the smart pointer, or its deleter would close the file a second time.
  std::FILE* raw = f.release();
  bool ok = !std::ferror(raw);
  // fclose() flushes the last buffer and can fail on a full disk. It stands left of && so that it
  // runs even after an earlier error.
  ok = std::fclose(raw) == 0 && ok;
  if (!ok && error) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

bool save_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* error) {
  if (rgb.size() < static_cast<size_t>(width) * height * 3) {
    if (error) *error = "no picture to save";
    return false;
  }
  File f = open_for_writing(path, error);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here, which makes setjmp() return nonzero. The test of
  // `info` comes first because `png` may be null. Neither pointer changes after this point, so
  // both are still valid for the clean-up, and `f` closes itself on return.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (error) *error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return finish(std::move(f), path, error);
}

bool save_screen_png(const Adapter& adapter, const std::string& path, std::string* error) {
  std::vector<uint32_t> picture;
  adapter.render(picture);
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.size() * 3);
  // Pixels are packed as 0xRRGGBB: 0xAA5500 becomes the bytes AA, 55, 00.
  for (uint32_t p : picture) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  return save_png(path, adapter.width(), adapter.height(), rgb, error);
}

bool save_pgm(const std::string& path, int width, int height, int max_value,
              const std::vector<uint8_t>& pixels, std::string* error) {
  if (pixels.size() < static_cast<size_t>(width) * height) {
    if (error) *error = "no picture to save";
    return false;
  }
  File f = open_for_writing(path, error);
  if (!f) return false;
  // PGM requires a maximum above zero, so smaller values are raised to 1.
  std::fprintf(f.get(), "P5 %d %d %d\n", width, height, max_value < 1 ? 1 : max_value);
  std::fwrite(pixels.data(), 1, static_cast<size_t>(width) * height, f.get());
  return finish(std::move(f), path, error);
}

bool save_text(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
  File f = open_for_writing(path, error);
  if (!f) return false;
  for (const std::string& line : lines) {
    // Written by length, so a zero byte inside a line does not cut it short.
    std::fwrite(line.data(), 1, line.size(), f.get());
    std::fputc('\n', f.get());
  }
  return finish(std::move(f), path, error);
}

}  // namespace host
