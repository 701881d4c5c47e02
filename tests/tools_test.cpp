// The build-time converters: PSF fonts into .FON records and the text
// screen's glyph table, text art into icons and the cursor; and the files
// the build laid out in the runtime directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fontlib.h"
#include "iconlib.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A hand-made PSF1 font: 256 glyphs of `height` rows, all blank except the
// ones given, each glyph naming the code points listed for it.
struct PsfGlyph {
  unsigned index;
  Bytes rows;
  std::vector<uint16_t> code_points;
};

Bytes make_psf1(unsigned height, const std::vector<PsfGlyph>& glyphs, bool with_table = true) {
  Bytes out{0x36, 0x04, uint8_t(with_table ? 0x02 : 0x00), uint8_t(height)};
  Bytes bitmap(256 * height, 0);
  for (const auto& g : glyphs)
    for (unsigned r = 0; r < g.rows.size(); ++r) bitmap[g.index * height + r] = g.rows[r];
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  if (!with_table) return out;
  for (unsigned i = 0; i < 256; ++i) {
    for (const auto& g : glyphs)
      if (g.index == i)
        for (uint16_t cp : g.code_points) {
          out.push_back(uint8_t(cp));
          out.push_back(uint8_t(cp >> 8));
        }
    out.push_back(0xFF);
    out.push_back(0xFF);
  }
  return out;
}

fontlib::PsfFont parse_or_die(const Bytes& bytes) {
  std::string error;
  auto font = fontlib::parse_psf(bytes, error);
  EXPECT_TRUE(font) << error;
  return font ? *font : fontlib::PsfFont{};
}

// Walks .FON records (the shell's layout) and returns them one by one.
std::vector<Bytes> split_records(const Bytes& fon, unsigned height) {
  std::vector<Bytes> out;
  size_t at = 0;
  while (at < fon.size()) {
    size_t n = 1 + height * fon[at] / 8;
    if (at + n > fon.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      break;
    }
    out.emplace_back(fon.begin() + long(at), fon.begin() + long(at + n));
    at += n;
  }
  return out;
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Cropping to the inked columns and the smallest width class, in the
// record layouts of each class (cell height 8).
TEST(FontEncode, CropsToTheSmallestWidthClass) {
  struct Case {
    const char* what;
    Bytes rows;
    Bytes record;
  } cases[] = {
      {"one column, any place", {0x10, 0x10, 0x10, 0, 0, 0, 0x10, 0}, {1, 0xE2}},
      {"two columns at the right edge", {0x03, 0x01, 0x02, 0x03, 0, 0, 0, 0x03},
       {2, 0xDB /* 11 01 10 11 */, 0x03 /* 00 00 00 11 */}},
      {"three columns in the middle", {0x38, 0x10, 0x28, 0, 0, 0, 0, 0x38},
       {4, 0xE4 /* 1110 0100 */, 0xA0, 0x00, 0x0E}},
      {"five columns shifted left", {0x1F, 0x11, 0, 0, 0, 0, 0, 0x1F},
       {8, 0xF8, 0x88, 0, 0, 0, 0, 0, 0xF8}},
      {"full width keeps all eight", {0xFF, 0x81, 0, 0, 0, 0, 0, 0},
       {8, 0xFF, 0x81, 0, 0, 0, 0, 0, 0}},
      {"nothing inked: the narrowest blank record", Bytes(8, 0), {1, 0}},
      {"missing character: the same", {}, {1, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fontlib::encode_record(c.rows, 8, true), c.record) << c.what;
}

TEST(FontEncode, RecordSizesFollowTheCellHeight) {
  Bytes stroke(16, 0x08);
  EXPECT_EQ(fontlib::encode_record(stroke, 16, true), (Bytes{1, 0xFF, 0xFF}));
  EXPECT_EQ(fontlib::encode_record({}, 16, true), (Bytes{1, 0, 0}));
  Bytes mono = fontlib::encode_record(stroke, 16, false);
  ASSERT_EQ(mono.size(), 17u);
  EXPECT_EQ(mono[0], 8);
  EXPECT_EQ(mono[1], 0x08) << "fixed pitch is not cropped";
}

// A whole file from a font whose glyphs sit at other indices than their
// codes: the Unicode table decides, missing characters get blank records,
// and the shade blocks are drawn when the font lacks them.
TEST(FontEncode, WholeFileGoesThroughTheUnicodeTable) {
  Bytes bang = {0x10, 0x10, 0x10, 0x10, 0x10, 0, 0x10, 0};
  Bytes a = {0x38, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0};
  fontlib::PsfFont font = parse_or_die(make_psf1(8, {{200, bang, {'!'}}, {7, a, {0x0391, 'A'}}}));

  Bytes fon = fontlib::encode_fon(font, true);
  auto records = split_records(fon, 8);
  ASSERT_EQ(records.size(), 222u) << "codes 33..254, one record each";
  EXPECT_EQ(records[0], fontlib::encode_record(bang, 8, true));
  EXPECT_EQ(records['A' - 33], fontlib::encode_record(a, 8, true));
  EXPECT_EQ(records['B' - 33], (Bytes{1, 0})) << "a character the font lacks";
  EXPECT_EQ(records[0xB1 - 33], (Bytes{8, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}))
      << "medium shade drawn by the converter";
  EXPECT_EQ(records[0xDB - 33], (Bytes{8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  auto missing = fontlib::missing_codes(font);
  EXPECT_EQ(missing.size(), 222u - 2 - 8) << "all but '!', 'A' and the eight block elements";

  auto mono = split_records(fontlib::encode_fon(font, false), 8);
  ASSERT_EQ(mono.size(), 222u);
  for (const auto& r : mono) ASSERT_EQ(r[0], 8);
}

TEST(FontParse, RejectsBadFonts) {
  std::string error;
  EXPECT_FALSE(fontlib::parse_psf({'P', 'K', 3, 4}, error));
  EXPECT_FALSE(fontlib::parse_psf({0x36, 0x04, 0x02, 8, 0, 0}, error)) << "truncated glyphs";
  EXPECT_FALSE(fontlib::parse_psf(make_psf1(8, {}, false), error)) << "no Unicode table";
  Bytes cut = make_psf1(8, {});
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(fontlib::parse_psf(cut, error)) << "truncated table";
  EXPECT_FALSE(error.empty());
}

TEST(FontParse, ReadsPsf2WithUtf8Table) {
  // Two glyphs of 4 x 8; glyph 1 is both "A" and the Greek capital alpha.
  Bytes b = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
             2, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0};
  Bytes glyphs(16, 0);
  for (int r = 0; r < 8; ++r) glyphs[8 + r] = 0xF0;
  b.insert(b.end(), glyphs.begin(), glyphs.end());
  Bytes table = {'x', 0xFF, 'A', 0xCE, 0x91, 0xFF};
  b.insert(b.end(), table.begin(), table.end());
  fontlib::PsfFont font = parse_or_die(b);
  EXPECT_EQ(font.width, 4u);
  EXPECT_EQ(font.unicode.at('A'), 1u);
  EXPECT_EQ(font.unicode.at(0x0391), 1u);
  EXPECT_EQ(fontlib::encode_record(fontlib::glyph_for(font, 'A'), 8, true), (Bytes{4, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The text screen's table: 256 x 16 values, and what the 16-row font lacks
// comes from the 8-row font with each row doubled.
TEST(TextFont, EmitsAllGlyphsWithDoubledFallback) {
  Bytes a16(16, 0x66);
  fontlib::PsfFont big = parse_or_die(make_psf1(16, {{65, a16, {'A'}}}));
  Bytes smile8 = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
  fontlib::PsfFont small = parse_or_die(make_psf1(8, {{1, smile8, {0x263A}}}));

  std::string text = fontlib::emit_text_font(big, &small);
  std::vector<unsigned> values;
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1))
    values.push_back(std::stoul(text.substr(at + 2, 2), nullptr, 16));
  ASSERT_EQ(values.size(), 256u * 16);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(values[65 * 16 + r], 0x66u);
    EXPECT_EQ(values[1 * 16 + r], smile8[r / 2]) << "row " << r;
    EXPECT_EQ(values[66 * 16 + r], 0u) << "missing in both fonts";
  }
}

TEST(IconArt, PacksRowsAndReportsBadPictures) {
  std::string art = "; comment\n#.......\n\n.#######\r\n";
  std::string error;
  auto bytes = iconlib::compile_art(art, 8, 2, error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(*bytes, (Bytes{0x80, 0x7F}));

  EXPECT_FALSE(iconlib::compile_art("#.......\n", 8, 2, error)) << "too few rows";
  EXPECT_FALSE(iconlib::compile_art("#......\n#.......\n", 8, 2, error)) << "short row";
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  EXPECT_FALSE(iconlib::compile_art("#..x....\n#.......\n", 8, 2, error)) << "stray character";
  EXPECT_FALSE(iconlib::compile_art("#.......\n#.......\n#.......\n", 8, 2, error));
}

// What the build put into the runtime directory.
TEST(RuntimeDirectory, HoldsCompleteFontsIconsAndCursor) {
  const std::string rt = ORVANDEL_RUNTIME_DIR;
  for (auto [name, height, mono] : {std::tuple{"CGA", 8u, false}, {"CGAMON", 8u, true},
                                    {"VGA", 16u, false}, {"VGAMON", 16u, true}}) {
    auto records = split_records(read_bytes(rt + "/FONTS/" + name + ".FON"), height);
    ASSERT_EQ(records.size(), 222u) << name;
    if (mono) continue;
    EXPECT_EQ(records['A' - 33][0], 8) << name;
    EXPECT_EQ(records['i' - 33][0], 4) << name << ": a narrow letter";
    EXPECT_EQ(records['.' - 33][0], 2) << name;
    EXPECT_EQ(records[0xB2 - 33][0], 8) << name << ": dark shade present";
  }
  std::set<Bytes> pictures;
  for (const char* icon : {"wndwdflt", "runprmpt", "fileman", "cpanel", "clock", "preftool",
                           "typemap", "linkmake"}) {
    Bytes b = read_bytes(rt + "/ICONS/" + icon + ".ico");
    EXPECT_EQ(b.size(), 100u) << icon;
    pictures.insert(b);
  }
  EXPECT_EQ(pictures.size(), 8u) << "every icon is its own picture";
  Bytes cur = read_bytes(rt + "/normal.cur");
  ASSERT_EQ(cur.size(), 12u);
  EXPECT_EQ(cur[0] & 0x80, 0x80) << "the hot spot is the top-left pixel and is drawn";

  std::ifstream ini(rt + "/setup.ini");
  std::string line;
  int lines = 0;
  while (std::getline(ini, line)) ++lines;
  EXPECT_EQ(lines, 23);
}
