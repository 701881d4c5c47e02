// Screen snapshots for scripts and tests: PNG of RGB pixels, binary PGM of
// colour indexes, plain text of the text screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Adapter;

// Each returns false (with errno's story in `error`) when the file cannot
// be written.
bool save_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* error);
// The adapter's current picture, rendered, as PNG.
bool save_screen_png(const Adapter& adapter, const std::string& path, std::string* error);
// "P5 W H MAX", then one byte per pixel.
bool save_pgm(const std::string& path, int width, int height, int max_value,
              const std::vector<uint8_t>& pixels, std::string* error);
// The lines, each ended by a line feed.
bool save_text(const std::string& path, const std::vector<std::string>& lines, std::string* error);

}  // namespace host
