// Build-time font conversion: bitmap fonts of several sources composed into
// the shell's .FON glyph records and the text screen's 8x16 glyph table.
//
// The pipeline is: load_source_font (X11 PCF/BDF through FreeType, or a
// console PSF with its Unicode table) -> a Plan of sources, each for all
// codes or only some -> compose_glyph per code page 437 code (the first
// source whose glyph fits the cell wins) -> encode_fon / emit_text_font.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fontlib {

// --- Console fonts (PSF) -----------------------------------------------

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

// --- Source fonts of any kind --------------------------------------------

// One glyph as ink on a grid: `rows` from the top, bit (31 - c) of a row is
// column c. `top` rows of it lie above the baseline; `left` is its first
// column counted from the pen, `advance` the source font's pen step.
struct Glyph {
  int left = 0;
  int top = 0;
  unsigned width = 0;
  int advance = 0;
  std::vector<uint32_t> rows;
};

struct SourceFont {
  std::string name;
  // The font's own box: rows above and below the baseline.
  unsigned box_ascent = 0, box_descent = 0;
  // Rows of ink above and below the baseline over codes 33..126.
  unsigned ink_ascent = 0, ink_descent = 0;
  std::map<uint32_t, Glyph> glyphs;  // by Unicode code point
};

// An X11 bitmap font (PCF, gzip'd or not, or BDF) read with FreeType; the
// font's encoding is taken as Unicode, which holds for ISO8859-1 and
// ISO10646-1 fonts.
std::optional<SourceFont> load_x11_font(const std::string& path, std::string& error);
// A console font as a source: every glyph fills its cell, whose bottom is
// the baseline.
SourceFont from_psf(const PsfFont& font, const std::string& name);
// Either kind, chosen by the file's name (.psf, .psfu, optionally .gz, are
// console fonts).
std::optional<SourceFont> load_source_font(const std::string& path, std::string& error);

// The glyph of a code point, also under a look-alike code point fonts often
// file it under (sharp s / beta, micro / mu ...); null when there is none.
const Glyph* find_glyph(const SourceFont& font, uint32_t code_point);

// --- Placing glyphs in the shell's cells ---------------------------------

// One glyph as `height` row bytes (bit 7 the leftmost pixel); empty when
// missing.
using Rows = std::vector<uint8_t>;

// The cell row of the baseline for the main font of a cell height: the
// ink centred, the bottom row left free where the descent allows.
unsigned main_baseline(const SourceFont& font, unsigned cell);
// A fallback's baseline: its own ascent when its box is exactly the cell
// (box drawing then fills the cell), else its box centred in the cell.
unsigned fallback_baseline(const SourceFont& font, unsigned cell);

enum class Pitch { Proportional, Fixed };
// The glyph in a cell of `cell` rows whose baseline is cell row `base`
// (a glyph row at height y above the baseline lands on row base - 1 - y).
// Proportional: cropped to its inked columns, left-aligned. Fixed: where the
// source draws it in an 8-column cell, narrower sources centred. Nothing when
// an inked pixel would fall outside the cell or the glyph is wider than 8.
std::optional<Rows> place_glyph(const Glyph& glyph, unsigned cell, unsigned base, Pitch pitch);

// The shade and half blocks drawn geometrically for a cell height; empty for
// other characters.
Rows block_element(uint32_t code_point, unsigned height);

// One source of a plan: the codes it may give (empty: every code) and the
// baseline its glyphs sit on.
struct PlanSource {
  const SourceFont* font = nullptr;
  std::set<unsigned> codes;
  unsigned base = 0;
};

struct Plan {
  unsigned cell = 8;
  Pitch pitch = Pitch::Proportional;
  std::vector<PlanSource> sources;  // in order of preference
  // Codes whose proportional glyph loses one column (see narrow_rows).
  std::set<unsigned> narrowed;
};

// Parses "B0-DF,7F": hexadecimal codes and ranges. Nothing on bad text.
std::optional<std::set<unsigned>> parse_codes(const std::string& text);

struct ComposedGlyph {
  Rows rows;        // empty: no source has the character
  int source = -1;  // index into the plan's sources; -1 drawn or missing
};
// The glyph of a code page 437 code: the first source allowed for the code
// whose glyph fits the cell, else a geometric block element, else missing.
ComposedGlyph compose_glyph(const Plan& plan, unsigned code);

// A glyph one column narrower: a right-hand column of one pixel (a tail)
// is dropped, else the inner column most like a neighbour (the middle of a
// round letter, one of a doubled stem). Glyphs of fewer than four inked
// columns are kept as they are.
Rows narrow_rows(const Rows& rows);

// --- Output -----------------------------------------------------------------

// One .FON record for a glyph (missing glyphs: `rows` empty). Proportional
// records are cropped to their inked columns and put in the smallest width
// class (1, 2, 4, 8) that holds them; fixed-pitch records are always W = 8.
std::vector<uint8_t> encode_record(const Rows& rows, unsigned height, bool proportional);
// The whole file: records for codes 33..254 in order.
std::vector<uint8_t> encode_fon(const Plan& plan);
// Codes 33..254 that no source of the plan has (for the tool's report).
std::vector<unsigned> missing_codes(const Plan& plan);

// The 256 glyphs of a fixed-pitch 16-row plan in code page 437 order as the
// body of a C++ initializer list ("0x00, 0x18, ..."); code 0 is blank.
std::string emit_text_font(const Plan& plan);

}  // namespace fontlib
