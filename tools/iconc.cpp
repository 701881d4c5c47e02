// iconc: text art -> icon (.ICO, 40 x 20, 100 bytes) or cursor (8 x 12, 12
// bytes), or the application icon of the desktop entry (PNG).
//
//   iconc icon ART.txt OUT.ICO
//   iconc cursor ART.txt OUT.CUR
//   iconc png ART.txt OUT.png SIZE     (SIZE a multiple of 48)
#include <png.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "iconlib.h"

namespace {

bool write_png(const char* path, const std::vector<uint32_t>& rgba, unsigned size) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Made before the jump point, so a libpng error that jumps back to it
  // skips no constructor and the row is still freed.
  std::vector<png_byte> row(size * 4);
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < size; ++y) {
      for (unsigned x = 0; x < size; ++x)
        for (unsigned c = 0; c < 4; ++c) row[x * 4 + c] = png_byte(rgba[y * size + x] >> (24 - 8 * c));
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind = argc >= 4 ? argv[1] : "";
  unsigned size = kind == "png" && argc == 5 ? unsigned(std::atoi(argv[4])) : 0;
  if (!((kind == "icon" || kind == "cursor") && argc == 4) && !(kind == "png" && size && size % 48 == 0)) {
    std::cerr << "usage: iconc icon|cursor ART.txt OUT | iconc png ART.txt OUT.png SIZE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "iconc: cannot open " << argv[2] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto bytes = kind == "cursor" ? iconlib::compile_art(text.str(), 8, 12, error)
                                : iconlib::compile_art(text.str(), 40, 20, error);
  if (!bytes) {
    std::cerr << "iconc: " << argv[2] << ": " << error << "\n";
    return 1;
  }
  if (kind == "png") {
    if (write_png(argv[3], iconlib::render_app_icon(*bytes, size), size)) return 0;
    std::cerr << "iconc: cannot write " << argv[3] << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  out.close();
  if (!out) {
    std::cerr << "iconc: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
