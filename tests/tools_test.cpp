// The build-time converters: bitmap fonts into .FON records and the text
// screen's glyph table, text art into icons and the cursor; and the files
// the build laid out in the runtime directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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
  auto source = fontlib::from_psf(font, "psf2");
  const fontlib::Glyph* a = fontlib::find_glyph(source, 'A');
  ASSERT_NE(a, nullptr);
  auto rows = fontlib::place_glyph(*a, 8, 8, fontlib::Pitch::Proportional);
  ASSERT_TRUE(rows);
  EXPECT_EQ(fontlib::encode_record(*rows, 8, true), (Bytes{4, 0xFF, 0xFF, 0xFF, 0xFF}));
}

namespace {

// A glyph from rows of '#' and '.', `top` of them above the baseline.
fontlib::Glyph art(std::vector<std::string> rows, int top, int advance = 0) {
  fontlib::Glyph g;
  g.top = top;
  for (const auto& r : rows) {
    uint32_t bits = 0;
    for (size_t c = 0; c < r.size(); ++c)
      if (r[c] == '#') bits |= 1u << (31 - c);
    g.rows.push_back(bits);
    g.width = std::max<unsigned>(g.width, unsigned(r.size()));
  }
  g.advance = advance ? advance : int(g.width);
  return g;
}

// Cell rows as '#' and '.', one string per row, eight columns.
std::vector<std::string> picture(const fontlib::Rows& rows) {
  std::vector<std::string> out;
  for (uint8_t row : rows) {
    std::string s;
    for (int c = 0; c < 8; ++c) s += row & (0x80 >> c) ? '#' : '.';
    out.push_back(s);
  }
  return out;
}

fontlib::SourceFont font_of(unsigned ascent, unsigned descent,
                            std::map<uint32_t, fontlib::Glyph> glyphs) {
  fontlib::SourceFont f;
  f.box_ascent = ascent;
  f.box_descent = descent;
  f.glyphs = std::move(glyphs);
  return f;
}

}  // namespace

TEST(FontBaseline, MainFontCentresItsInkAndFallbacksTheirBox) {
  struct Case {
    unsigned ascent, descent, cell, base;
  } cases[] = {
      {6, 2, 8, 6},    // the 8-pixel sans in 8 rows
      {7, 2, 8, 6},    // too tall to centre: the descent decides
      {10, 3, 16, 12}, // the 10-pixel sans in 16 rows keeps the bottom row free
      {3, 0, 8, 6},    // capitals only: centred
      {9, 0, 8, 8},    // taller than the cell: the bottom row is the baseline
  };
  for (const Case& c : cases) {
    fontlib::SourceFont f;
    f.ink_ascent = c.ascent;
    f.ink_descent = c.descent;
    EXPECT_EQ(fontlib::main_baseline(f, c.cell), c.base) << c.ascent << "/" << c.descent;
  }
  EXPECT_EQ(fontlib::fallback_baseline(font_of(7, 1, {}), 8), 7u) << "a box that is the cell";
  EXPECT_EQ(fontlib::fallback_baseline(font_of(12, 4, {}), 16), 12u);
  EXPECT_EQ(fontlib::fallback_baseline(font_of(11, 2, {}), 16), 12u) << "13 rows centred in 16";
}

TEST(FontPlace, RowsLandUnderTheBaselineAndGlyphsThatDoNotFitAreRefused) {
  using fontlib::Pitch;
  // A 'p': two rows above the baseline, one below.
  auto p = art({"###", "#.#", "#.."}, 2);
  p.left = 2;
  auto placed = fontlib::place_glyph(p, 8, 6, Pitch::Proportional);
  ASSERT_TRUE(placed);
  EXPECT_EQ(picture(*placed), (std::vector<std::string>{"........", "........", "........",
                                                        "........", "###.....", "#.#.....",
                                                        "#.......", "........"}))
      << "cropped to the left, rows 4..6 for a baseline at row 6";
  EXPECT_FALSE(fontlib::place_glyph(art({"#", "#", "#"}, 7), 8, 6, Pitch::Proportional))
      << "ink above the cell";
  EXPECT_FALSE(fontlib::place_glyph(art({"#", "#", "#"}, 0), 8, 6, Pitch::Proportional))
      << "ink below the cell";
  EXPECT_FALSE(fontlib::place_glyph(art({"#........#"}, 1), 8, 6, Pitch::Proportional))
      << "ten columns of ink";
  EXPECT_TRUE(fontlib::place_glyph(art({"..........", "...#....#."}, 1), 8, 6, Pitch::Proportional))
      << "blank columns do not count";

  // Fixed pitch: where the source draws it; a five-column font centred.
  auto fixed = fontlib::place_glyph(art({"#...#"}, 1, 5), 8, 6, Pitch::Fixed);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(picture(*fixed)[5], ".#...#..");
  EXPECT_FALSE(fontlib::place_glyph(art({"#........"}, 1, 9), 8, 6, Pitch::Fixed));
}

// Each code takes the first source allowed for it whose glyph fits: box
// drawing from the box font only, an accented capital too tall for the main
// font from the fallback, a block the fonts lack drawn, the rest missing.
TEST(FontCompose, FallbackPerCode) {
  auto line = art({"########", "........", "########"}, 5);
  auto cap_a = art({".#.", "#.#", "###", "#.#"}, 4);
  auto tall_e = art({".#", "##", "#.", "##", "#.", "##", "#.", "##", "#.", "##"}, 10);
  auto short_e = art({"###", "#..", "##.", "###"}, 4);
  auto box = font_of(7, 1, {{0x2550, line}, {'A', art({"########"}, 4)}});
  auto main = font_of(8, 2, {{'A', cap_a}, {0x00C9, tall_e}, {0x2550, art({"#"}, 1)}});
  auto fallback = font_of(7, 1, {{0x00C9, short_e}, {0x2550, art({"##"}, 1)}});
  fontlib::Plan plan;
  plan.cell = 8;
  plan.sources = {{&box, {0xB0, 0xCD, 0xDF}, 7}, {&main, {}, 6}, {&fallback, {}, 7}};

  struct Case {
    unsigned code;
    int source;
  } cases[] = {{'A', 1}, {0x90 /* É */, 2}, {0xCD /* ═ */, 0}, {0xB2 /* ▓ */, -1}};
  for (const Case& c : cases) {
    auto g = fontlib::compose_glyph(plan, c.code);
    EXPECT_EQ(g.source, c.source) << std::hex << c.code;
    EXPECT_FALSE(g.rows.empty()) << std::hex << c.code;
  }
  EXPECT_EQ(picture(fontlib::compose_glyph(plan, 0xCD).rows)[2], "########")
      << "box drawing on its own baseline";
  EXPECT_TRUE(fontlib::compose_glyph(plan, 'B').rows.empty());
  auto missing = fontlib::missing_codes(plan);
  EXPECT_EQ(std::count(missing.begin(), missing.end(), 'B'), 1);
  EXPECT_EQ(std::count(missing.begin(), missing.end(), 0x90u), 0);
}

// The code page's characters reach the glyph of their Unicode code point.
TEST(FontCompose, Cp437CodesFindTheirUnicodeGlyphs) {
  struct Case {
    unsigned code;
    uint32_t code_point;
  } cases[] = {{0xE0, 0x03B1 /* α */}, {0xCD, 0x2550 /* ═ */}, {0xB2, 0x2593 /* ▓ */},
               {0x82, 0x00E9 /* é */}, {0xE1, 0x03B2 /* ß filed as β */}};
  std::map<uint32_t, fontlib::Glyph> glyphs;
  uint32_t n = 0;
  for (const Case& c : cases) {
    // A glyph per character that shows which one it is: a stroke n+1 long.
    glyphs[c.code_point] = art({std::string(++n, '#')}, 1);
  }
  auto font = font_of(7, 1, glyphs);
  fontlib::Plan plan;
  plan.sources = {{&font, {}, 7}};
  n = 0;
  for (const Case& c : cases) {
    auto rows = fontlib::compose_glyph(plan, c.code).rows;
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[6], uint8_t(0xFF00 >> ++n)) << std::hex << c.code;
  }
}

TEST(FontNarrow, DropsATailElseTheMostRepeatedInnerColumn) {
  fontlib::Rows a = {0x60, 0x10, 0x70, 0x90, 0x90, 0x68};  // .##.. ...#. .###. #..#. #..#. .##.#
  EXPECT_EQ(fontlib::narrow_rows(a), (fontlib::Rows{0x60, 0x10, 0x70, 0x90, 0x90, 0x60}));
  fontlib::Rows o = {0x70, 0x88, 0x88, 0x70};  // .###. #...# #...# .###.
  EXPECT_EQ(picture(fontlib::narrow_rows(o)),
            (std::vector<std::string>{".##.....", "#..#....", "#..#....", ".##....."}));
  fontlib::Rows i = {0xE0, 0x40, 0xE0};
  EXPECT_EQ(fontlib::narrow_rows(i), i) << "three columns stay";

  // Through a plan, only the codes listed lose a column.
  auto font = font_of(7, 1, {{'o', art({".###.", "#...#", "#...#", ".###."}, 4)},
                             {'c', art({".####", "#....", "#....", ".####"}, 4)}});
  fontlib::Plan plan;
  plan.sources = {{&font, {}, 6}};
  plan.narrowed = {'o'};
  EXPECT_EQ(fontlib::encode_record(fontlib::compose_glyph(plan, 'o').rows, 8, true)[0], 4);
  EXPECT_EQ(fontlib::encode_record(fontlib::compose_glyph(plan, 'c').rows, 8, true)[0], 8);
}

TEST(FontCodes, ParsesHexCodesAndRanges) {
  auto codes = fontlib::parse_codes("B0-DF,7F");
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->size(), 49u);
  EXPECT_EQ(codes->count(0x7F), 1u);
  EXPECT_EQ(codes->count(0xE0), 0u);
  for (const char* bad : {"", "B0-", "XY", "DF-B0", "100", "B0,,C0"})
    EXPECT_FALSE(fontlib::parse_codes(bad)) << bad;
}

// A BDF file through FreeType: the box, the measured ink and the glyphs.
TEST(FontLoad, ReadsAnX11BitmapFont) {
  const std::string path = ::testing::TempDir() + "/tiny.bdf";
  std::ofstream(path) << "STARTFONT 2.1\nFONT -tiny\nSIZE 8 75 75\nFONTBOUNDINGBOX 4 8 0 -2\n"
                         "STARTPROPERTIES 3\nFONT_ASCENT 6\nFONT_DESCENT 2\nDEFAULT_CHAR 65\n"
                         "ENDPROPERTIES\nCHARS 2\n"
                         "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 3 4 0 0\n"
                         "BITMAP\n40\nA0\nE0\nA0\nENDCHAR\n"
                         "STARTCHAR p\nENCODING 112\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 3 4 1 -2\n"
                         "BITMAP\nE0\nA0\nE0\n80\nENDCHAR\nENDFONT\n";
  std::string error;
  auto font = fontlib::load_x11_font(path, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->box_ascent, 6u);
  EXPECT_EQ(font->box_descent, 2u);
  EXPECT_EQ(font->ink_ascent, 4u);
  EXPECT_EQ(font->ink_descent, 2u);
  const fontlib::Glyph* p = fontlib::find_glyph(*font, 'p');
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->top, 2);
  EXPECT_EQ(p->left, 1);
  EXPECT_EQ(p->advance, 4);
  EXPECT_EQ(p->rows.size(), 4u);
  EXPECT_EQ(p->rows[3], 0x80000000u);
  EXPECT_FALSE(fontlib::load_x11_font(path + ".none", error));
  EXPECT_FALSE(error.empty());
}

// The text screen's table: 256 x 16 values of a fixed-pitch plan, code 0
// blank, the shade blocks drawn where the font lacks them.
TEST(TextFont, EmitsAllGlyphsOfTheFixedPitchPlan) {
  Bytes a16(16, 0x66);
  fontlib::PsfFont big = parse_or_die(make_psf1(16, {{65, a16, {'A'}}, {0, a16, {0}}}));
  auto source = fontlib::from_psf(big, "big");
  fontlib::Plan plan;
  plan.cell = 16;
  plan.pitch = fontlib::Pitch::Fixed;
  plan.sources = {{&source, {}, 16}};

  std::string text = fontlib::emit_text_font(plan);
  std::vector<unsigned> values;
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1))
    values.push_back(std::stoul(text.substr(at + 2, 2), nullptr, 16));
  ASSERT_EQ(values.size(), 256u * 16);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(values[65 * 16 + r], 0x66u);
    EXPECT_EQ(values[0 * 16 + r], 0u) << "code 0 has no glyph";
    EXPECT_EQ(values[66 * 16 + r], 0u) << "missing";
    EXPECT_EQ(values[0xDB * 16 + r], 0xFFu) << "full block drawn";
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

TEST(IconArt, AppIconFillsWhatTheInkEnclosesOnARoundedTile) {
  // A closed box at columns 2-9, rows 1-5, and an open hook beside it.
  std::vector<std::string> rows(20, std::string(40, '.'));
  for (int x = 2; x <= 9; ++x) rows[1][x] = rows[5][x] = '#';
  for (int y = 1; y <= 5; ++y) rows[y][2] = rows[y][9] = '#';
  for (int x = 20; x <= 25; ++x) rows[1][x] = '#';
  for (int y = 1; y <= 5; ++y) rows[y][20] = '#';
  std::string art;
  for (const std::string& r : rows) art += r + "\n";
  std::string error;
  auto bytes = iconlib::compile_art(art, 40, 20, error);
  ASSERT_TRUE(bytes) << error;
  for (unsigned size : {48u, 96u}) {
    unsigned k = size / 48;
    auto icon = iconlib::render_app_icon(*bytes, size);
    ASSERT_EQ(icon.size(), size * size);
    // The art pixel (x, y) lands at (4k + x k, 4k + 2 y k).
    auto at = [&](unsigned x, unsigned y) { return icon[(4 * k + 2 * y * k) * size + 4 * k + x * k]; };
    EXPECT_EQ(at(2, 1), 0x000000FFu) << "ink";
    EXPECT_EQ(at(5, 3), 0xFFFFFFFFu) << "inside the box";
    EXPECT_EQ(at(22, 3), 0x00AAAAFFu) << "inside the open hook is outside";
    EXPECT_EQ(at(0, 0), 0x00AAAAFFu) << "outside";
    EXPECT_EQ(icon[0], 0u) << "rounded corner";
    EXPECT_EQ(icon[size * size - 1], 0u) << "rounded corner";
    EXPECT_EQ(icon[size / 2], 0x00AAAAFFu) << "tile edge";
  }
}

// What the build put into the runtime directory.
TEST(RuntimeDirectory, HoldsCompleteFontsIconsAndCursor) {
  const std::string rt = ORVANDEL_RUNTIME_DIR;
  for (auto [name, height, mono] : {std::tuple{"CGA", 8u, false}, {"CGAMON", 8u, true},
                                    {"VGA", 16u, false}, {"VGAMON", 16u, true}}) {
    auto records = split_records(read_bytes(rt + "/FONTS/" + name + ".FON"), height);
    ASSERT_EQ(records.size(), 222u) << name;
    if (mono) {
      // The codes the console fonts get wrong.
      EXPECT_NE(records[0xCD - 33], records[0xC4 - 33]) << name << ": double and single lines";
      EXPECT_NE(records[0xBA - 33], records[0xB3 - 33]) << name;
      EXPECT_NE(records[0xE0 - 33], records[0xE1 - 33]) << name << ": alpha is not sharp s";
      // The Greek letters and maths signs are sixteen glyphs of their own,
      // none of them a box-drawing or block bitmap.
      std::set<Bytes> greek;
      for (unsigned code = 0xE0; code <= 0xEF; ++code) {
        greek.insert(records[code - 33]);
        for (unsigned box = 0xB0; box <= 0xDF; ++box)
          EXPECT_NE(records[code - 33], records[box - 33])
              << name << std::hex << ": " << code << " drawn as " << box;
      }
      EXPECT_EQ(greek.size(), 16u) << name;
      continue;
    }
    EXPECT_EQ(records['A' - 33][0], 8) << name;
    EXPECT_EQ(records['e' - 33][0], 4) << name << ": a narrow letter";
    EXPECT_EQ(records['.' - 33][0], 1) << name;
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
