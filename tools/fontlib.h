// Build-time font conversion: console PSF fonts (with their Unicode table)
// into the shell's .FON glyph records and the text screen's 8x16 glyph table.
//
// The pipeline is: read_psf (PSF1 or PSF2, gzip or plain) -> glyph_for
// (a code page 437 code through the font's Unicode table, with geometric
// block elements where the font lacks them) -> encode_fon (the records).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fontlib {

// A console font: `height` rows per glyph, up to 8 columns wide (bit 7 of a
// row byte is the leftmost pixel).
struct PsfFont {
  unsigned width = 8;
  unsigned height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // glyphs[i][row]
  std::map<uint32_t, unsigned> unicode;      // code point -> glyph index
};

// Parses PSF1 or PSF2 bytes. Returns nothing and sets `error` on a bad file
// (bad magic, truncated, wider than 8 pixels, no Unicode table).
std::optional<PsfFont> parse_psf(const std::vector<uint8_t>& bytes, std::string& error);
// Reads a file, gunzipping it when it is gzip data.
std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path, std::string& error);
std::optional<PsfFont> load_psf(const std::string& path, std::string& error);

// Code page 437: the Unicode character of each byte (0 and 32 map to
// themselves; 1..31 and 127 are the graphic characters of the text screen).
extern const std::array<uint32_t, 256> kCp437;

// One glyph as `height` row bytes; empty when neither the font nor the
// geometric fallback has the character.
using Rows = std::vector<uint8_t>;
Rows glyph_for(const PsfFont& font, uint32_t code_point);
// The shade and half blocks drawn geometrically for a cell height; empty for
// other characters.
Rows block_element(uint32_t code_point, unsigned height);

// One .FON record for a glyph (missing glyphs: `rows` empty). Proportional
// records are cropped to their inked columns and put in the smallest width
// class (1, 2, 4, 8) that holds them; fixed-pitch records are always W = 8.
std::vector<uint8_t> encode_record(const Rows& rows, unsigned height, bool proportional);
// The whole file: records for codes 33..254 in order.
std::vector<uint8_t> encode_fon(const PsfFont& font, bool proportional);
// Codes 33..254 whose character the font lacks (for the tool's report).
std::vector<unsigned> missing_codes(const PsfFont& font);

// The 256 glyphs of a 16-row font in code page 437 order as the body of a
// C++ initializer list ("0x00, 0x18, ..."). Characters the font lacks come
// from `fallback` (a font of 8 or 16 rows) with each row repeated, if given.
std::string emit_text_font(const PsfFont& font, const PsfFont* fallback = nullptr);

}  // namespace fontlib
