// The configuration program's video modes and colour sets: which mode lines
// it accepts, the colour set that follows a change of the mode's family, and
// the shipped setup files, whose text colours must stand out from what they
// are drawn on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lib/setup_file.h"

using namespace companion;

namespace {

SetupValues shipped(const char* name) {
  std::ifstream in(std::string(ORVANDEL_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return parse_setup(std::string(std::istreambuf_iterator<char>(in), {}));
}

long line(const SetupValues& v, int number) { return std::stol(v[size_t(number - 1)]); }

// Text colours (by line) and the colours they are drawn on.
const struct {
  int text, ground;
  const char* what;
} kTextOnGround[] = {
    {4, 2, "title text on the active title bar"},
    {4, 3, "title text on an inactive title bar"},
    {10, 5, "text on the window"},
    {10, 6, "menu text on the menu"},
    {9, 7, "selected menu text on its row"},
    {18, 16, "field text on the field"},
    {18, 17, "field text on the field in use"},
    {19, 21, "selected list text on its bar"},
    {14, 13, "selected icon label on the desktop"},
    {15, 13, "icon label on the desktop"},
};

}  // namespace

TEST(SetupModeLine, AcceptsOnlyModesTheShellDraws) {
  struct Case {
    const char* value;
    bool ok;
  } cases[] = {{"6", true},   {"14", true},  {"17", true},  {"19", true},  {"38", true},
               {"46", true},  {"50", true},  {"51", true},  {"3", false},  {"13", false},
               {"20", false}, {"35", false}, {"52", false}, {"255", false}, {"", false}};
  for (const Case& c : cases) {
    const std::string error = check_setup_value(0, c.value);
    EXPECT_EQ(error.empty(), c.ok) << c.value << ": " << error;
    if (!c.ok && *c.value) {
      EXPECT_NE(error.find("14-19"), std::string::npos) << error;
    }
  }
}

TEST(SetupModeLine, AChangeOfFamilyBringsThatFamilysColours) {
  SetupValues v = shipped("setup.ini");
  std::optional<ColourFamily> colours_for = mode_family(v[0]);
  ASSERT_EQ(colours_for, ColourFamily::Indexed);
  struct Step {
    const char* mode;
    std::optional<ColourFamily> switched;
  } steps[] = {
      {"6", ColourFamily::TwoColour},
      {"14", std::nullopt},  // the same family: the user's colours stay
      {"50", ColourFamily::Indexed},
      {"19", std::nullopt},
      {"46", ColourFamily::TwoColour},  // mode 14 with the 16-pixel fonts
      {"3", std::nullopt},              // not a mode it draws: nothing changes
  };
  for (const Step& s : steps) {
    v[0] = s.mode;
    v[4] = "77";  // a colour of the user's own
    EXPECT_EQ(follow_mode_family(v, colours_for), s.switched) << s.mode;
    if (s.switched) {
      for (int i = 0; i < SETUP_COLOURS; ++i)
        EXPECT_EQ(line(v, i + 2), colour_set(*s.switched)[size_t(i)]) << s.mode << " line " << i + 2;
    } else {
      EXPECT_EQ(v[4], "77") << s.mode;
    }
  }
}

TEST(SetupColourSets, TextStandsOutInEveryFamilyAndTheShippedFilesUseTheSets) {
  SetupValues two, indexed;
  two[0] = "6";
  indexed[0] = "18";
  std::optional<ColourFamily> none;
  follow_mode_family(two, none);
  none.reset();
  follow_mode_family(indexed, none);
  for (const auto& pair : kTextOnGround) {
    // Two colours: a pattern byte is on or off as a whole where it matters.
    EXPECT_NE(line(two, pair.text) == 0, line(two, pair.ground) == 0) << pair.what;
    EXPECT_NE(line(indexed, pair.text), line(indexed, pair.ground)) << pair.what;
  }
  const long desktop = line(two, 13);
  EXPECT_TRUE(desktop == 0 || desktop == 255) << "a plain desktop, not stripes";

  const SetupValues mode6 = shipped("setup-mode6.ini");
  EXPECT_EQ(mode6[0], "6");
  const SetupValues vga = shipped("setup.ini");
  for (int l = 2; l <= 21; ++l) {
    EXPECT_EQ(line(mode6, l), line(two, l)) << "setup-mode6.ini line " << l;
    EXPECT_EQ(line(vga, l), line(indexed, l)) << "setup.ini line " << l;
  }
}
