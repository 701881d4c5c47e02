// Reading setup.ini: the value rules (12 characters, CR, Ctrl-Z, short
// files), the 8- and 16-bit wrap-arounds, and what the mode line derives.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "support/machine_fixture.h"

namespace {

// The settings, cell height and font names are globals. A second read() in one test therefore
// starts from what the first left, unless settings_defaults() is called in between.
class SettingsTest : public MachineTest {
 protected:
  void read(const std::string& content) {
    write_file("SETUP.INI", content);
    read_settings();
  }
};

// 23 lines: mode, 20 colours 1..20, idle limit, saver name.
std::string full_file(const std::string& mode, const std::string& idle, const std::string& saver,
                      const char* eol = "\n") {
  std::string s = mode + eol;
  for (int i = 1; i <= 20; ++i) s += std::to_string(i) + eol;
  return s + idle + eol + saver + eol;
}

TEST_F(SettingsTest, NoFileKeepsTheDefaults) {
  read_settings();
  EXPECT_EQ(settings.mode_setting, 6);
  EXPECT_EQ(char_height, 8);
  EXPECT_STREQ(normal_font_name, "FONTS/CGA.FON");
  EXPECT_STREQ(monospace_font_name, "FONTS/CGAMON.FON");
  EXPECT_EQ(settings.desktop_colour, 255);
  EXPECT_EQ(settings.title_text_colour, 1);
  EXPECT_EQ(settings.idle_limit, 0);
  EXPECT_STREQ(settings.saver_name, "");
}

TEST_F(SettingsTest, EveryLineLandsInItsSetting) {
  read(full_file("6", "300", "STARS.EXE"));
  // Walks the colours as one array, so the twenty byte-sized fields must stay adjacent and in file
  // order, starting with title_active_colour.
  const uint8_t* colours = &settings.title_active_colour;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(colours[i], i + 1) << "line " << i + 2;
  EXPECT_EQ(settings.idle_limit, 300);
  EXPECT_STREQ(settings.saver_name, "STARS.EXE");
}

struct ModeCase {
  const char* line;
  uint8_t mode, height;
  char letter;
};

// From 20 up, the low byte of the line selects the VGA fonts and is lowered by 32: 50 gives 18, 20
// gives -12, stored as 244, and -1 is 255, which gives 223. 19 is kept as it is, with the CGA
// fonts.
TEST_F(SettingsTest, ModeLineDerivesModeCellHeightAndFonts) {
  const ModeCase cases[] = {
      {"50", 18, 16, 'V'}, {"48", 16, 16, 'V'}, {"19", 19, 8, 'C'}, {"20", 244, 16, 'V'},
      {"6", 6, 8, 'C'},    {"", 0, 8, 'C'},     {"x", 0, 8, 'C'},   {"-1", 223, 16, 'V'},
  };
  for (const ModeCase& c : cases) {
    // Keeps the height and fonts of one case from passing for the result of the next.
    settings_defaults();
    read(full_file(c.line, "0", ""));
    EXPECT_EQ(settings.mode_setting, c.mode) << c.line;
    EXPECT_EQ(char_height, c.height) << c.line;
    EXPECT_EQ(normal_font_name, std::string("FONTS/") + c.letter + "GA.FON") << c.line;
    EXPECT_EQ(monospace_font_name, std::string("FONTS/") + c.letter + "GAMON.FON") << c.line;
  }
}

struct NumberCase {
  const char* line;
  uint8_t colour;   // as line 2
  uint16_t idle;    // as line 22
};

// The same text is read at both widths: 300 is 256 + 44, so the colour is 44 while the idle limit
// keeps 300. Parsing stops at the first character that does not fit, so "12abc" is 12 and "- 5" is
// 0.
TEST_F(SettingsTest, NumbersWrapToTheirWidth) {
  const NumberCase cases[] = {
      {"300", 44, 300},     {"-1", 255, 65535},   {"  +7", 7, 7},    {"12abc", 12, 12},
      {"abc", 0, 0},        {"65536", 0, 0},      {"65537", 1, 1},   {"- 5", 0, 0},
      {"\t42", 42, 42},     {"256", 0, 256},      {"-32768", 0, 32768},
  };
  for (const NumberCase& c : cases) {
    std::string file = "6\n" + std::string(c.line) + "\n";
    for (int i = 3; i <= 21; ++i) file += "0\n";
    file += std::string(c.line) + "\nSAVER\n";
    read(file);
    EXPECT_EQ(settings.title_active_colour, c.colour) << c.line;
    EXPECT_EQ(settings.idle_limit, c.idle) << c.line;
  }
}

TEST_F(SettingsTest, ShortAndEmptyFilesClearWhatIsMissing) {
  read("6\n");
  EXPECT_EQ(settings.mode_setting, 6);
  EXPECT_EQ(settings.title_text_colour, 0);
  EXPECT_EQ(settings.desktop_colour, 0);
  EXPECT_EQ(settings.idle_limit, 0);
  EXPECT_STREQ(settings.saver_name, "");
  // The first read already left the desktop colour at 0. Restoring 255 makes the check after the
  // empty file meaningful.
  settings_defaults();
  read("");
  EXPECT_EQ(settings.mode_setting, 0);
  EXPECT_EQ(settings.desktop_colour, 0);
  EXPECT_EQ(char_height, 8);
}

TEST_F(SettingsTest, ThirteenthCharacterIsDroppedAndTheRestIsTheNextValue) {
  // 16 digits: the first 12 are line 1's value (its low byte), the 13th is
  // dropped, "456" is line 2's value.
  std::string file = "1234567890123456\n";
  // The first physical line supplies values 1 and 2, so the filler starts at 3 and the name still
  // arrives as value 23.
  for (int i = 3; i <= 22; ++i) file += "0\n";
  file += "ABCDEFGHIJKLMNOP\n";
  read(file);
  // 123456789012 is 6676 in 16 bits, 20 in 8: a VGA mode line, 20 - 32.
  EXPECT_EQ(settings.mode_setting, 244);
  EXPECT_EQ(settings.title_active_colour, 456 & 0xFF);
  // Line 23 keeps 12 characters the same way.
  EXPECT_STREQ(settings.saver_name, "ABCDEFGHIJKL");
}

TEST_F(SettingsTest, SaverNameKeepsTwelveCharactersAsTheyAre) {
  // Blanks count like any other character: one leading, SAVER, two more and NAME make exactly
  // twelve.
  read(full_file("6", "5", " SAVER  NAME XYZ"));
  EXPECT_STREQ(settings.saver_name, " SAVER  NAME");
}

TEST_F(SettingsTest, CrLfCtrlZAndAMissingFinalLineFeed) {
  read(full_file("50", "65535", "WAVES.EXE", "\r\n"));
  EXPECT_EQ(settings.mode_setting, 18);
  EXPECT_EQ(settings.idle_limit, 65535);
  EXPECT_STREQ(settings.saver_name, "WAVES.EXE");

  std::string file = full_file("6", "9", "X");
  file.pop_back();  // "X" without its line feed
  read(file);
  EXPECT_STREQ(settings.saver_name, "X");

  // The literal is split because "\x1A9" would be read as one longer hex escape.
  std::string cut = "6\n7\n8\x1A" "9\n10\n";  // Ctrl-Z ends the file
  read(cut);
  // The 8 counts although Ctrl-Z and not a line feed ends it. The previous read left non-zero
  // colours, so the zeros below show that the later lines were cleared.
  EXPECT_EQ(settings.title_inactive_colour, 8);
  EXPECT_EQ(settings.title_text_colour, 0);
  EXPECT_EQ(settings.window_colour, 0);
}

// A missing file differs from an empty one: it neither clears the values nor brings the defaults
// back.
TEST_F(SettingsTest, RereadingAfterTheFileIsGoneKeepsTheValues) {
  read(full_file("50", "60", "S.EXE"));
  remove_file("SETUP.INI");
  read_settings();
  EXPECT_EQ(settings.mode_setting, 18);  // not lowered by 32 again
  EXPECT_EQ(char_height, 16);
  EXPECT_STREQ(normal_font_name, "FONTS/VGA.FON");
  EXPECT_EQ(settings.title_active_colour, 1);
  EXPECT_EQ(settings.idle_limit, 60);
}

}  // namespace
