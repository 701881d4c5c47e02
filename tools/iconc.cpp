// iconc: text art -> icon (.ICO, 40 x 20, 100 bytes) or cursor (8 x 12, 12 bytes).
//
//   iconc icon ART.txt OUT.ICO
//   iconc cursor ART.txt OUT.CUR
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "iconlib.h"

int main(int argc, char** argv) {
  std::string kind = argc == 4 ? argv[1] : "";
  if (kind != "icon" && kind != "cursor") {
    std::cerr << "usage: iconc icon|cursor ART.txt OUT\n";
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
  auto bytes = kind == "icon" ? iconlib::compile_art(text.str(), 40, 20, error)
                              : iconlib::compile_art(text.str(), 8, 12, error);
  if (!bytes) {
    std::cerr << "iconc: " << argv[2] << ": " << error << "\n";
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
